#include "platform/kit/validacao_esquema.h"

#include "platform/kit/erro_kit.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

namespace kit {

namespace {

// The schemas travel inside the library (Qt resources); libxml2 reaches them, and the files they
// include, through an input handler of its own scheme, so nothing depends on the source tree or a
// folder at run time.
const char kEsquemaUri[] = "kitxsd:///";
const QString kPastaRecursos = QStringLiteral(":/kit/schemas/");

int ehRecurso(const char* uri)
{
    return uri && qstrncmp(uri, kEsquemaUri, qstrlen(kEsquemaUri)) == 0;
}

void* abrirRecurso(const char* uri)
{
    auto arquivo = std::make_unique<QFile>(kPastaRecursos + QString::fromUtf8(uri + qstrlen(kEsquemaUri)));
    if (!arquivo->open(QIODevice::ReadOnly))
        return nullptr;
    return arquivo.release();
}

int lerRecurso(void* contexto, char* destino, int tamanho)
{
    return int(static_cast<QFile*>(contexto)->read(destino, tamanho));
}

int fecharRecurso(void* contexto)
{
    delete static_cast<QFile*>(contexto);
    return 0;
}

void registrarRecursos()
{
    static const bool registrado = [] {
        xmlInitParser();
        return xmlRegisterInputCallbacks(ehRecurso, abrirRecurso, lerRecurso, fecharRecurso) >= 0;
    }();
    if (!registrado)
        throw ErroKit(QStringLiteral("Os schemas XML do kit não puderam ser registrados"));
}

struct LiberaDoc
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;

struct LiberaContexto
{
    void operator()(xmlSchemaValidCtxt* contexto) const { xmlSchemaFreeValidCtxt(contexto); }
};

void ignorar(void*, xmlError*) {}

struct LiberaEsquema
{
    void operator()(xmlSchema* esquema) const { xmlSchemaFree(esquema); }
};

// Each schema is compiled once and kept for the life of the process (read-only afterwards); the
// process's end frees them.
xmlSchema* esquemaCompilado(const QString& arquivo)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<xmlSchema, LiberaEsquema>> compilados;
    const QMutexLocker bloqueio(&mutex);
    if (const auto pronto = compilados.find(arquivo); pronto != compilados.end())
        return pronto->second.get();
    registrarRecursos();
    if (!QFile::exists(kPastaRecursos + arquivo))
        throw ErroKit(QStringLiteral("Schema XML não encontrado no kit: %1").arg(arquivo));
    const QByteArray uri = QByteArray(kEsquemaUri) + arquivo.toUtf8();
    xmlSchemaParserCtxt* leitor = xmlSchemaNewParserCtxt(uri.constData());
    xmlSchemaSetParserStructuredErrors(leitor, ignorar, nullptr);
    xmlSchema* esquema = xmlSchemaParse(leitor);
    xmlSchemaFreeParserCtxt(leitor);
    if (!esquema)
        throw ErroKit(QStringLiteral("Schema XML do kit ilegível: %1").arg(arquivo));
    compilados.emplace(arquivo, esquema);
    return esquema;
}

QString utf8(const xmlChar* texto)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(texto));
}

QString caminhoDo(const xmlNode* no)
{
    QStringList partes;
    for (; no && no->type == XML_ELEMENT_NODE; no = no->parent)
        partes.prepend(utf8(no->name));
    return partes.join(QLatin1Char('/'));
}

// Element names of libxml2's messages come with their namespace: "{http://...}tpRod" gives "tpRod".
QString semEspacoNomes(QString texto)
{
    static const QRegularExpression espaco(QStringLiteral("\\{[^}]*\\}"));
    return texto.remove(espaco);
}

QString listaEsperada(const QString& lista)
{
    QStringList nomes;
    for (const QString& nome : semEspacoNomes(lista).split(QLatin1Char(','), Qt::SkipEmptyParts))
        nomes.append(nome.trimmed());
    return nomes.join(QStringLiteral(", "));
}

// libxml2's message in the system's language; what is not recognised keeps its own words.
QString motivoEmPortugues(const QString& original)
{
    QString mensagem = original.trimmed();
    static const QRegularExpression prefixo(QStringLiteral("^Element '[^']*'( \\[[^\\]]*\\])?: "));
    mensagem.remove(prefixo);
    struct Regra
    {
        QRegularExpression padrao;
        std::function<QString(const QRegularExpressionMatch&)> texto;
    };
    static const QList<Regra> regras = {
        {QRegularExpression(QStringLiteral("\\[facet 'pattern'\\] The value '(.*)' is not accepted by the pattern '(.*)'")),
         [](const auto& m) {
             return QStringLiteral("o valor \"%1\" não atende ao formato exigido (%2)").arg(m.captured(1), m.captured(2));
         }},
        {QRegularExpression(QStringLiteral("\\[facet 'enumeration'\\] The value '(.*)' is not an element of the set \\{(.*)\\}")),
         [](const auto& m) {
             return QStringLiteral("o valor \"%1\" não é um dos valores permitidos (%2)")
                 .arg(m.captured(1), QString(m.captured(2)).remove(QLatin1Char('\'')));
         }},
        {QRegularExpression(QStringLiteral("\\[facet 'maxLength'\\] The value has a length of '(\\d+)'; this exceeds the allowed maximum length of '(\\d+)'")),
         [](const auto& m) {
             return QStringLiteral("o texto tem %1 caracteres; o máximo é %2").arg(m.captured(1), m.captured(2));
         }},
        {QRegularExpression(QStringLiteral("\\[facet 'minLength'\\] The value has a length of '(\\d+)'; this underruns the allowed minimum length of '(\\d+)'")),
         [](const auto& m) {
             return QStringLiteral("o texto tem %1 caracteres; o mínimo é %2").arg(m.captured(1), m.captured(2));
         }},
        {QRegularExpression(QStringLiteral("\\[facet 'length'\\] The value has a length of '(\\d+)'; this differs from the allowed length of '(\\d+)'")),
         [](const auto& m) {
             return QStringLiteral("o valor tem tamanho %1; o exigido é %2").arg(m.captured(1), m.captured(2));
         }},
        {QRegularExpression(QStringLiteral("This element is not expected\\. Expected is one of \\((.*)\\)")),
         [](const auto& m) {
             return QStringLiteral("elemento fora de ordem ou não previsto aqui; esperado um destes: %1")
                 .arg(listaEsperada(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral("This element is not expected\\. Expected is \\((.*)\\)")),
         [](const auto& m) {
             return QStringLiteral("elemento fora de ordem ou não previsto aqui; esperado: %1")
                 .arg(listaEsperada(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral("This element is not expected")),
         [](const auto&) { return QStringLiteral("elemento não previsto neste grupo"); }},
        {QRegularExpression(QStringLiteral("Missing child element\\(s\\)\\. Expected is one of \\((.*)\\)")),
         [](const auto& m) {
             return QStringLiteral("falta um destes elementos: %1").arg(listaEsperada(m.captured(1)));
         }},
        {QRegularExpression(QStringLiteral("Missing child element\\(s\\)\\. Expected is \\((.*)\\)")),
         [](const auto& m) { return QStringLiteral("falta o elemento %1").arg(listaEsperada(m.captured(1))); }},
        {QRegularExpression(QStringLiteral("^'(.*)' is not a valid value of the (?:local )?(?:atomic|union|list) type '?([^']*)'?")),
         [](const auto& m) {
             const QString tipo = semEspacoNomes(m.captured(2)).trimmed();
             return tipo.isEmpty() ? QStringLiteral("o valor \"%1\" não é válido").arg(m.captured(1))
                                   : QStringLiteral("o valor \"%1\" não é válido para o tipo %2").arg(m.captured(1), tipo);
         }},
        {QRegularExpression(QStringLiteral("The attribute '(.*)' is required but missing")),
         [](const auto& m) { return QStringLiteral("falta o atributo %1").arg(m.captured(1)); }},
        {QRegularExpression(QStringLiteral("The attribute '(.*)' is not allowed")),
         [](const auto& m) { return QStringLiteral("o atributo %1 não é permitido").arg(m.captured(1)); }},
        {QRegularExpression(QStringLiteral("Character content other than whitespace is not allowed")),
         [](const auto&) { return QStringLiteral("texto não permitido neste grupo"); }},
        {QRegularExpression(QStringLiteral("Character content is not allowed")),
         [](const auto&) { return QStringLiteral("o elemento deve ser vazio"); }},
        {QRegularExpression(QStringLiteral("No matching global declaration available for the validation root")),
         [](const auto&) { return QStringLiteral("o elemento raiz não é o do leiaute"); }},
    };
    for (const Regra& regra : regras) {
        const QRegularExpressionMatch m = regra.padrao.match(mensagem);
        if (m.hasMatch())
            return regra.texto(m);
    }
    return QStringLiteral("falha de schema (%1)").arg(semEspacoNomes(mensagem));
}

struct Coleta
{
    QList<FalhaEsquema> falhas;
};

void coletar(void* dados, xmlError* erro)
{
    auto* coleta = static_cast<Coleta*>(dados);
    if (!erro || erro->level < XML_ERR_ERROR)
        return;
    const auto* no = static_cast<const xmlNode*>(erro->node);
    if (no && no->type == XML_ATTRIBUTE_NODE)
        no = no->parent;
    FalhaEsquema falha;
    falha.elemento = caminhoDo(no);
    falha.motivo = motivoEmPortugues(QString::fromUtf8(erro->message));
    falha.linha = erro->line;
    // A value refused by a facet is reported again by its type: one reason per element is enough.
    if (!coleta->falhas.isEmpty() && coleta->falhas.last().elemento == falha.elemento &&
        falha.motivo.startsWith(QLatin1String("o valor \"")) && falha.motivo.contains(QStringLiteral("não é válido")))
        return;
    coleta->falhas.append(falha);
}

// Parses without network access and without expanding entities; a DOCTYPE is refused.
Documento lerDocumento(const QString& xml, QList<FalhaEsquema>& falhas)
{
    const QByteArray dados = xml.toUtf8();
    Documento doc(xmlReadMemory(dados.constData(), int(dados.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        falhas.append({QStringLiteral("(documento)"), QStringLiteral("o texto não é um XML bem formado"), 0});
        return {};
    }
    if (doc->intSubset || doc->extSubset) {
        falhas.append({QStringLiteral("(documento)"), QStringLiteral("declarações DOCTYPE não são aceitas"), 0});
        return {};
    }
    return doc;
}

xmlNode* primeiroElemento(xmlNode* no, const QByteArray& nome)
{
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (nome == reinterpret_cast<const char*>(no->name))
            return no;
        if (xmlNode* encontrado = primeiroElemento(no->children, nome))
            return encontrado;
    }
    return nullptr;
}

QList<FalhaEsquema> validar(const QString& xml, const QString& elemento, const QString& arquivoEsquema)
{
    xmlSchema* esquema = esquemaCompilado(arquivoEsquema);
    QList<FalhaEsquema> falhas;
    Documento doc = lerDocumento(xml, falhas);
    if (!doc)
        return falhas;
    xmlNode* alvo = nullptr;
    if (!elemento.isEmpty()) {
        alvo = primeiroElemento(xmlDocGetRootElement(doc.get()), elemento.toUtf8());
        if (!alvo)
            return {{caminhoDo(xmlDocGetRootElement(doc.get())), QStringLiteral("falta o elemento %1").arg(elemento), 0}};
    }
    std::unique_ptr<xmlSchemaValidCtxt, LiberaContexto> contexto(xmlSchemaNewValidCtxt(esquema));
    Coleta coleta;
    xmlSchemaSetValidStructuredErrors(contexto.get(), coletar, &coleta);
    const int resultado = alvo ? xmlSchemaValidateOneElement(contexto.get(), alvo)
                               : xmlSchemaValidateDoc(contexto.get(), doc.get());
    if (resultado != 0 && coleta.falhas.isEmpty())
        coleta.falhas.append({caminhoDo(alvo ? alvo : xmlDocGetRootElement(doc.get())),
                              QStringLiteral("o documento não pôde ser validado"), 0});
    return coleta.falhas;
}

} // namespace

QString nomeDoCampo(const QString& elemento)
{
    static const QHash<QString, QString> nomes{
        {QStringLiteral("serie"), QStringLiteral("Série")},
        {QStringLiteral("nNF"), QStringLiteral("Número")},
        {QStringLiteral("nCT"), QStringLiteral("Número")},
        {QStringLiteral("nMDF"), QStringLiteral("Número")},
        {QStringLiteral("nNFIni"), QStringLiteral("Número inicial")},
        {QStringLiteral("nNFFin"), QStringLiteral("Número final")},
        {QStringLiteral("ano"), QStringLiteral("Ano")},
        {QStringLiteral("mod"), QStringLiteral("Modelo")},
        {QStringLiteral("xJust"), QStringLiteral("Justificativa")},
        {QStringLiteral("xServ"), QStringLiteral("Serviço")},
        {QStringLiteral("chNFe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("chCTe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("chMDFe"), QStringLiteral("Chave de acesso")},
        {QStringLiteral("nProt"), QStringLiteral("Protocolo")},
        {QStringLiteral("nRec"), QStringLiteral("Número do recibo")},
        {QStringLiteral("idLote"), QStringLiteral("Lote")},
        {QStringLiteral("tpAmb"), QStringLiteral("Ambiente")},
        {QStringLiteral("cUF"), QStringLiteral("Código da UF")},
        {QStringLiteral("cOrgao"), QStringLiteral("Órgão")},
        {QStringLiteral("dhEvento"), QStringLiteral("Data e hora do evento")},
        {QStringLiteral("dhEmi"), QStringLiteral("Data e hora de emissão")},
        {QStringLiteral("tpEvento"), QStringLiteral("Tipo do evento")},
        {QStringLiteral("nSeqEvento"), QStringLiteral("Sequência do evento")},
        {QStringLiteral("descEvento"), QStringLiteral("Descrição do evento")},
        {QStringLiteral("tpEmis"), QStringLiteral("Forma de emissão")},
        {QStringLiteral("dtEnc"), QStringLiteral("Data de encerramento")},
        {QStringLiteral("cMun"), QStringLiteral("Município")},
    };
    return nomes.value(elemento);
}

QString FalhaEsquema::texto() const
{
    return QStringLiteral("elemento %1: %2").arg(elemento, motivo);
}

QList<FalhaEsquema> validarEsquema(const QString& xml, const QString& arquivoEsquema)
{
    return validar(xml, QString(), arquivoEsquema);
}

QList<FalhaEsquema> validarParte(const QString& xml, const QString& elemento, const QString& arquivoEsquema)
{
    return validar(xml, elemento, arquivoEsquema);
}

QString descreverFalhas(const QList<FalhaEsquema>& falhas)
{
    if (falhas.isEmpty())
        return {};
    const FalhaEsquema& falha = falhas.first();
    const QString nome = nomeDoCampo(falha.elemento.section(QLatin1Char('/'), -1));
    return QStringLiteral("Falha no schema XML: ") +
           (nome.isEmpty() ? falha.texto()
                           : QStringLiteral("elemento %1 (%2): %3").arg(falha.elemento, nome, falha.motivo));
}

} // namespace kit
