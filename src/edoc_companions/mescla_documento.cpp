#include "edoc_companions/mescla_documento.h"

#include "edoc_companions/zip_archive.h"
#include "platform/core/error.h"

#include <QHash>
#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <vector>

namespace mescla_documento {

namespace {

const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kOdfTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

enum class Formato { Docx, Odt };

bool noEspaco(const xmlNode* n, const char* ns)
{
    return n && n->ns && n->ns->href && xmlStrcmp(n->ns->href, BAD_CAST ns) == 0;
}

bool nomeIgual(const xmlNode* n, const char* nome)
{
    return xmlStrcmp(n->name, BAD_CAST nome) == 0;
}

bool ehParagrafo(const xmlNode* n, Formato f)
{
    if (n->type != XML_ELEMENT_NODE)
        return false;
    return f == Formato::Docx ? noEspaco(n, kWordNs) && nomeIgual(n, "p")
                              : noEspaco(n, kOdfTextNs) && (nomeIgual(n, "p") || nomeIgual(n, "h"));
}

// The text pieces of a paragraph, in order; a paragraph inside it (a text box, a note) is left for
// its own turn. In DOCX only the text elements (w:t) hold the paragraph's text.
void pedacos(xmlNode* n, Formato f, std::vector<xmlNode*>& texto)
{
    for (xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            if (f == Formato::Odt || (noEspaco(n, kWordNs) && nomeIgual(n, "t")))
                texto.push_back(c);
        } else if (c->type == XML_ELEMENT_NODE && !ehParagrafo(c, f)) {
            pedacos(c, f, texto);
        }
    }
}

void paragrafos(xmlNode* n, Formato f, std::vector<xmlNode*>& lista)
{
    for (xmlNode* c = n; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (ehParagrafo(c, f))
            lista.push_back(c);
        paragrafos(c->children, f, lista);
    }
}

QString conteudo(const xmlNode* n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(n->content));
}

void definir(xmlNode* n, const QString& texto, Formato f)
{
    const QByteArray utf8 = texto.toUtf8();
    xmlNodeSetContent(n, BAD_CAST utf8.constData());
    // Word drops the blanks at a text element's ends unless told to keep them.
    if (f == Formato::Docx && n->parent)
        xmlNodeSetSpacePreserve(n->parent, 1);
}

// Replaces the placeholders of one paragraph; true when it changed.
bool mesclarParagrafo(xmlNode* paragrafo, Formato f, const QHash<QString, QString>& valores)
{
    std::vector<xmlNode*> texto;
    pedacos(paragrafo, f, texto);
    if (texto.empty())
        return false;
    QString inteiro;
    std::vector<qsizetype> inicio;
    for (xmlNode* t : texto) {
        inicio.push_back(inteiro.size());
        inteiro += conteudo(t);
    }
    static const QRegularExpression marca(QStringLiteral("<<([^<>]+)>>"));
    struct Troca
    {
        qsizetype de, ate;
        QString valor;
    };
    std::vector<Troca> trocas;
    for (auto it = marca.globalMatch(inteiro); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto valor = valores.constFind(m.captured(1).toUpper());
        if (valor != valores.cend())
            trocas.push_back({m.capturedStart(), m.capturedEnd(), *valor});
    }
    if (trocas.empty())
        return false;
    const auto pedacoEm = [&](qsizetype posicao) {
        size_t i = 0;
        while (i + 1 < inicio.size() && inicio[i + 1] <= posicao)
            ++i;
        return i;
    };
    // From the last to the first: a change never moves the places of the ones still to come.
    for (auto t = trocas.rbegin(); t != trocas.rend(); ++t) {
        const size_t primeiro = pedacoEm(t->de);
        const size_t ultimo = pedacoEm(t->ate - 1);
        const QString atual = conteudo(texto[primeiro]);
        if (primeiro == ultimo) {
            const qsizetype local = t->de - inicio[primeiro];
            definir(texto[primeiro], atual.left(local) + t->valor + atual.mid(local + (t->ate - t->de)), f);
            continue;
        }
        definir(texto[primeiro], atual.left(t->de - inicio[primeiro]) + t->valor, f);
        for (size_t i = primeiro + 1; i < ultimo; ++i)
            definir(texto[i], QString(), f);
        definir(texto[ultimo], conteudo(texto[ultimo]).mid(t->ate - inicio[ultimo]), f);
    }
    return true;
}

struct DocXml
{
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, DocXml>;

Documento lerXml(const QByteArray& dados, const QString& nome)
{
    Documento doc(xmlReadMemory(dados.constData(), int(dados.size()), nome.toUtf8().constData(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        throw platform::Error(QStringLiteral("O modelo está danificado: \"%1\" não é um XML válido.").arg(nome));
    return doc;
}

QByteArray gravarXml(xmlDoc* doc)
{
    xmlChar* memoria = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &memoria, &tamanho, "UTF-8");
    QByteArray dados(reinterpret_cast<const char*>(memoria), tamanho);
    xmlFree(memoria);
    return dados;
}

// The parts of the document that hold text: DOCX body, headers, footers and notes; ODT content and
// styles (where its headers and footers are).
bool parteDeTexto(const QString& nome, Formato f)
{
    if (f == Formato::Odt)
        return nome == QLatin1String("content.xml") || nome == QLatin1String("styles.xml");
    static const QRegularExpression partes(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return partes.match(nome).hasMatch();
}

Formato formatoDe(const QList<zip_archive::Entry>& partes)
{
    for (const zip_archive::Entry& p : partes) {
        if (p.name == QLatin1String("word/document.xml"))
            return Formato::Docx;
        if (p.name == QLatin1String("content.xml"))
            return Formato::Odt;
    }
    throw platform::Error(QStringLiteral("O modelo não é um documento DOCX nem ODT."));
}

QList<zip_archive::Entry> partesDe(const QByteArray& documento)
{
    try {
        return zip_archive::read(documento);
    } catch (const platform::Error&) {
        throw platform::Error(QStringLiteral("O modelo não é um documento DOCX nem ODT."));
    }
}

} // namespace

QByteArray mesclar(const QByteArray& documento, const Campos& campos)
{
    QList<zip_archive::Entry> partes = partesDe(documento);
    const Formato f = formatoDe(partes);
    QHash<QString, QString> valores;
    for (const auto& [nome, valor] : campos)
        valores.insert(nome.toUpper(), valor);
    for (zip_archive::Entry& parte : partes) {
        if (!parteDeTexto(parte.name, f))
            continue;
        Documento doc = lerXml(parte.data, parte.name);
        std::vector<xmlNode*> lista;
        paragrafos(xmlDocGetRootElement(doc.get()), f, lista);
        bool mudou = false;
        for (xmlNode* p : lista)
            mudou = mesclarParagrafo(p, f, valores) || mudou;
        if (mudou)
            parte.data = gravarXml(doc.get());
    }
    return zip_archive::write(partes);
}

QString texto(const QByteArray& documento)
{
    const QList<zip_archive::Entry> partes = partesDe(documento);
    const Formato f = formatoDe(partes);
    QStringList linhas;
    for (const zip_archive::Entry& parte : partes) {
        if (!parteDeTexto(parte.name, f))
            continue;
        Documento doc = lerXml(parte.data, parte.name);
        std::vector<xmlNode*> lista;
        paragrafos(xmlDocGetRootElement(doc.get()), f, lista);
        for (xmlNode* p : lista) {
            std::vector<xmlNode*> pedacosTexto;
            pedacos(p, f, pedacosTexto);
            QString linha;
            for (xmlNode* t : pedacosTexto)
                linha += conteudo(t);
            linhas << linha;
        }
    }
    return linhas.join(QLatin1Char('\n'));
}

} // namespace mescla_documento
