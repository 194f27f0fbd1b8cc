#include "edoc_core/relatorios/impressao_documentos_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/instalacao_configurada.h"
#include "edoc_core/relatorios/relatorios_conferencia.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace {

constexpr int kListaConferencia = 5;
constexpr int kListaManual = 25;

const QString kNaoImpressos = QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");

std::vector<DocumentoImpressao> lerSelecao(const QString& sql, bool nota, bool cte)
{
    db::Query q;
    q.setSqlText(sql);
    q.open();
    std::vector<DocumentoImpressao> documentos;
    for (q.first(); !q.eof(); q.next()) {
        DocumentoImpressao d;
        d.id = q.fieldByName(QStringLiteral("ID")).asFloat();
        d.numero = q.fieldByName(QStringLiteral("NUMERO")).asString();
        d.situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
        d.chave = q.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        d.forma_emissao = int(q.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger());
        if (nota) {
            d.serie = q.fieldByName(QStringLiteral("SERIE")).asString();
            d.tarjaCancelada = q.fieldByName(QStringLiteral("NFE_TARJA_CANCELADA")).asInteger() == 1;
            d.imprimePdf = q.fieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF")).asInteger() != 0;
        }
        if (cte)
            d.manual = q.fieldByName(QStringLiteral("DOCUMENTO_MANUAL")).asInteger() != 0;
        documentos.push_back(d);
    }
    return documentos;
}

// A file name made of what the server keyed the document by: digits only, so that a stored value
// can never point the download elsewhere in the file system.
QString arquivoTemporario(const QString& nome)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,44}$"));
    if (!digitos.match(nome).hasMatch())
        throw platform::Error(QStringLiteral("Identificação inválida para o arquivo do documento: ") + nome);
    return QDir(platform::privateTempFolder()).filePath(nome + QStringLiteral(".pdf"));
}

// A field with an empty value still travels as "name=" (a null one would go as its name alone).
QString valorCampo(const QString& valor)
{
    return valor.isNull() ? QStringLiteral("") : valor;
}

// Frees the buttons whatever way the print ends.
class BotoesTravados
{
public:
    explicit BotoesTravados(const std::function<void(bool)>& habilitar) : m_habilitar(habilitar)
    {
        if (m_habilitar)
            m_habilitar(false);
    }
    ~BotoesTravados()
    {
        if (m_habilitar)
            m_habilitar(true);
    }
    BotoesTravados(const BotoesTravados&) = delete;
    BotoesTravados& operator=(const BotoesTravados&) = delete;

private:
    std::function<void(bool)> m_habilitar;
};

void exigirSelecao(bool vazia)
{
    if (vazia) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        throw platform::Abort();
    }
}

} // namespace

void configurarImpressaoUnidadeTributada(ClienteManagerEdoc& cliente)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE.ITEM_NOTA I "
                                "WHERE I.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1) "
                                "AND I.UNIDADE_TRIBUTAVEL IS NOT NULL AND I.UNIDADE_TRIBUTAVEL <> NVL(I.UNIDADE, ' ')"));
    q.open();
    // One installation prints the taxable unit on every DANFE, whatever the notes sell in.
    const bool instalacao = instalacaoConfigurada("MDFE_NFE_INSTALACAO_UNIDADE_TRIBUTAVEL",
                                                  QStringLiteral("NFe/InstalacaoUnidadeTributavel"));
    const QString flag = instalacao || q.fields(0).asInteger() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    cliente.validaException(
        cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/modo"), {{QStringLiteral("ImprimirUnidadeTributada"), flag}}));
}

std::vector<DocumentoImpressao> lerNotasImpressao()
{
    return lerSelecao(
        QStringLiteral(
            "SELECT N.ID_NOTA_FISCAL ID, N.NUMERO_DOCUMENTO NUMERO, N.SERIE, N.SITUACAO, "
            "NVL(N.FORMA_EMISSAO, 1) FORMA_EMISSAO, N.CHAVE_ACESSO, NVL(V.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, "
            "NVL(V.IMPRIME_DOCUMENTO_PDF, 0) IMPRIME_DOCUMENTO_PDF FROM MERVA_NFE.NOTA_FISCAL N "
            "LEFT JOIN MERVA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1) "
            "ORDER BY N.ID_NOTA_FISCAL"),
        true, false);
}

std::vector<DocumentoImpressao> lerCTesImpressao()
{
    return lerSelecao(
        QStringLiteral("SELECT C.ID_CTE ID, C.NUMERO_DOCUMENTO NUMERO, C.SITUACAO, NVL(C.FORMA_EMISSAO, 1) FORMA_EMISSAO, "
                       "C.CHAVE_ACESSO, NVL(G.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL FROM MERVA_FIS.CTE C "
                       "LEFT JOIN MERVA_FIS.CATEGORIA_CTE G ON G.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
                       "WHERE C.ID_CTE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = 1) ORDER BY C.ID_CTE"),
        false, true);
}

std::vector<DocumentoImpressao> lerMDFesImpressao()
{
    return lerSelecao(
        QStringLiteral("SELECT M.ID_MDFE ID, M.NUMERO_MDFE NUMERO, M.SITUACAO_MDFE SITUACAO, "
                       "NVL(M.FORMA_EMISSAO, 1) FORMA_EMISSAO, M.CHAVE_ACESSO FROM MERVA_FIS.MDFE M "
                       "WHERE M.ID_MDFE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = 1) ORDER BY M.ID_MDFE"),
        false, false);
}

ImpressaoDocumentosServidor::ImpressaoDocumentosServidor(ClienteManagerEdoc& cliente, IExibirLog& log)
    : m_cliente(cliente), m_log(log)
{
}

QString ImpressaoDocumentosServidor::caminho(const QString& tipo) const
{
    return QStringLiteral("/ManagerAPIWeb/") + tipo + QStringLiteral("/imprime");
}

bool ImpressaoDocumentosServidor::imprimirNoServidor(const QString& tipo, const DocumentoImpressao& d, bool nfse)
{
    net::FormFields campos;
    if (nfse)
        campos = {{QStringLiteral("NomeCidade"), valorCampo(cidade)},
                  {QStringLiteral("NumRPS"), d.numero},
                  {QStringLiteral("SerieRPS"), d.serie}};
    campos.append({QStringLiteral("ChaveNota"), d.chave});
    if (tipo == QLatin1String("cte")) {
        // The CT-e always goes to the server's own default printer.
        campos += net::FormFields{{QStringLiteral("Url"), QStringLiteral("2")},
                       {QStringLiteral("Impressora"), QStringLiteral("")},
                       {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                       {QStringLiteral("quantidade"), QStringLiteral("1")}};
    } else {
        campos += net::FormFields{{QStringLiteral("Impressora"), valorCampo(impressora)},
                       {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                       {QStringLiteral("quantidade"), QStringLiteral("1")},
                       {QStringLiteral("Url"), QStringLiteral("0")}};
    }
    try {
        m_cliente.validaException(m_cliente.get(caminho(tipo), campos));
        return true;
    } catch (const std::exception& e) {
        m_log.exibirLog(QStringLiteral("Não foi possível imprimir o documento ") + d.numero + QStringLiteral(": ") +
                            platform::messageOf(e),
                        edoc::cor::falha());
        return false;
    }
}

QString ImpressaoDocumentosServidor::baixarPdf(const QString& tipo, const DocumentoImpressao& d, bool nfse)
{
    net::FormFields campos;
    if (nfse)
        campos = {{QStringLiteral("NomeCidade"), valorCampo(cidade)},
                  {QStringLiteral("NumRPS"), d.numero},
                  {QStringLiteral("SerieRPS"), d.serie}};
    campos.append({QStringLiteral("ChaveNota"), d.chave});
    campos.append({QStringLiteral("url"), QStringLiteral("1")});
    if (tipo == QLatin1String("nfe"))
        campos.append({QStringLiteral("ModoImpressao"), QStringLiteral("PDF")});
    try {
        const QString arquivo = arquivoTemporario(nfse ? d.numero : d.chave);
        const QString resposta = m_cliente.get(caminho(tipo), campos);
        m_cliente.validaException(resposta);
        m_cliente.baixarArquivo(resposta.trimmed(), arquivo);
        return arquivo;
    } catch (const std::exception& e) {
        // Left out of the merge: the others still make their file.
        m_log.exibirLog(QStringLiteral("Não foi possível obter o PDF do documento ") + d.numero + QStringLiteral(": ") +
                            platform::messageOf(e),
                        edoc::cor::falha());
        return {};
    }
}

QString ImpressaoDocumentosServidor::mesclar(const QStringList& arquivos, const QString& prefixo)
{
    if (arquivos.isEmpty())
        return {};
    try {
        return MesclaPDF(arquivos, prefixo + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                                       QStringLiteral(".pdf"));
    } catch (const std::exception& e) {
        m_log.exibirLog(QStringLiteral("Não foi possível juntar os documentos em um arquivo: ") + platform::messageOf(e),
                        edoc::cor::falha());
        return {};
    }
}

void ImpressaoDocumentosServidor::avisoFinal(const QStringList& naoImpressos, int impressos)
{
    const QString lista = naoImpressos.join(QStringLiteral(", "));
    if (impressos == 0)
        avisosUsuario().aviso(QStringLiteral("Os Documentos ") + lista + kNaoImpressos);
    else if (!naoImpressos.isEmpty())
        avisosUsuario().aviso(QStringLiteral("Os Documentos ") + lista + kNaoImpressos +
                              QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    else
        avisosUsuario().informacao(QStringLiteral("Documentos impressos na impressora padrão!"));
}

void ImpressaoDocumentosServidor::imprimirNotas(const std::vector<DocumentoImpressao>& notas, bool nfse)
{
    LimpaClausulaIn(kListaConferencia);
    BotoesTravados botoes(habilitarBotoes);
    exigirSelecao(notas.empty());
    configurarImpressaoUnidadeTributada(m_cliente);
    const QString tipo = nfse ? QStringLiteral("nfse") : QStringLiteral("nfe");
    const bool modoPdf = notas.front().imprimePdf;
    QStringList naoImpressos;
    QStringList arquivos;
    bool canceladas = false;
    int impressos = 0;
    for (const DocumentoImpressao& d : notas) {
        const bool naoEmitida = d.situacao != QLatin1String("A") && d.forma_emissao == 1;
        if (naoEmitida && modoPdf) {
            InsereClausulaIn(kListaConferencia, d.id);
            canceladas = canceladas || (d.situacao == QLatin1String("C") && d.tarjaCancelada);
        } else if (naoEmitida) {
            if (d.situacao == QLatin1String("C") && d.tarjaCancelada) {
                InsereClausulaIn(kListaConferencia, d.id);
                canceladas = true;
                ++impressos;
            } else {
                naoImpressos.append(d.numero);
            }
        } else if (modoPdf) {
            const QString arquivo = baixarPdf(tipo, d, nfse);
            if (!arquivo.isEmpty())
                arquivos.append(arquivo);
        } else if (imprimirNoServidor(tipo, d, nfse)) {
            ++impressos;
        }
    }
    if (modoPdf && !arquivos.isEmpty()) {
        const QString mesclado = mesclar(arquivos, QStringLiteral("Danfe"));
        if (!mesclado.isEmpty() && ImprimeArquivo(mesclado))
            ++impressos;
        else if (!mesclado.isEmpty())
            m_log.exibirLog(QStringLiteral("Não foi possível mandar o arquivo ") + QDir::toNativeSeparators(mesclado) +
                                QStringLiteral(" para a impressora."),
                            edoc::cor::falha());
    }
    avisoFinal(naoImpressos, impressos);
    // Each cancelled note printed with its stamp gets its cancelled copy, whatever its place in the
    // selection.
    if (canceladas)
        conferenciaNotas(nfse, true);
}

void ImpressaoDocumentosServidor::conferenciaNotas(bool nfse, bool imprimir)
{
    std::vector<NotaConferencia> notas = lerNotasConferencia(kListaConferencia);
    if (imprimir) {
        // Printing: only the cancelled copies (the others are waiting for their issue).
        std::erase_if(notas, [](const NotaConferencia& n) { return !n.cancelada; });
        if (!notas.empty())
            report::printDocument(relatorioDanfeConferencia(notas, nfse));
        return;
    }
    if (notas.empty())
        return;
    // A cancelled note of a company that does not stamp its cancelled notes cannot be shown.
    const std::vector<DocumentoImpressao> selecao = lerNotasImpressao();
    auto semTarja = [&](const NotaConferencia& n) {
        if (!n.cancelada)
            return false;
        const double id = n.nota.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble();
        for (const DocumentoImpressao& d : selecao)
            if (d.id == id)
                return !d.tarjaCancelada;
        return true;
    };
    const auto recusadas = std::count_if(notas.begin(), notas.end(), semTarja);
    if (recusadas > 0) {
        avisosUsuario().aviso(QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"));
        std::erase_if(notas, semTarja);
        if (notas.empty())
            throw platform::Abort();
    }
    BotoesTravados botoes(habilitarBotoes);
    if (visualizar)
        visualizar(relatorioDanfeConferencia(notas, nfse));
}

QString ImpressaoDocumentosServidor::previewNotas(const std::vector<DocumentoImpressao>& notas, bool nfse)
{
    LimpaClausulaIn(kListaConferencia);
    QString mesclado;
    {
        BotoesTravados botoes(habilitarBotoes);
        exigirSelecao(notas.empty());
        configurarImpressaoUnidadeTributada(m_cliente);
        const QString tipo = nfse ? QStringLiteral("nfse") : QStringLiteral("nfe");
        QStringList sDanfes;
        m_log.exibirLog(QStringLiteral("Buscando documentos eletrônicos..."));
        for (const DocumentoImpressao& d : notas) {
            if (d.situacao != QLatin1String("A") && d.forma_emissao == 1) {
                InsereClausulaIn(kListaConferencia, d.id);
                continue;
            }
            m_log.exibirLog((nfse ? QStringLiteral("Realizando download da NFS-e ") : QStringLiteral("Realizando download da NF-e ")) +
                            d.numero + QStringLiteral(" ..."));
            const QString arquivo = baixarPdf(tipo, d, nfse);
            if (!arquivo.isEmpty())
                sDanfes.append(arquivo);
            QCoreApplication::processEvents();
        }
        if (!sDanfes.isEmpty()) {
            m_log.exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."));
            mesclado = mesclar(sDanfes, QStringLiteral("Danfe"));
            if (!mesclado.isEmpty() && !AbreArquivo(mesclado))
                avisarPdfNaoAberto(m_log, QStringLiteral("DANFE"), mesclado);
        }
    }
    conferenciaNotas(nfse, false);
    return mesclado;
}

void ImpressaoDocumentosServidor::imprimirCTe(const std::vector<DocumentoImpressao>& ctes)
{
    BotoesTravados botoes(habilitarBotoes);
    exigirSelecao(ctes.empty());
    QStringList naoImpressos;
    int impressos = 0;
    for (const DocumentoImpressao& d : ctes) {
        if (d.situacao != QLatin1String("A") && d.situacao != QLatin1String("C") && d.forma_emissao == 1)
            naoImpressos.append(d.numero);
        else if (imprimirNoServidor(QStringLiteral("cte"), d, false))
            ++impressos;
    }
    avisoFinal(naoImpressos, impressos);
}

void ImpressaoDocumentosServidor::imprimirMDFe(const std::vector<DocumentoImpressao>& manifestos)
{
    BotoesTravados botoes(habilitarBotoes);
    exigirSelecao(manifestos.empty());
    QStringList naoImpressos;
    int impressos = 0;
    for (const DocumentoImpressao& d : manifestos) {
        const bool imprimivel = d.situacao == QLatin1String("E") || d.situacao == QLatin1String("A") ||
                                d.situacao == QLatin1String("C") || d.forma_emissao != 1;
        if (!imprimivel)
            naoImpressos.append(d.numero);
        else if (imprimirNoServidor(QStringLiteral("mdfe"), d, false))
            ++impressos;
    }
    avisoFinal(naoImpressos, impressos);
}

QString ImpressaoDocumentosServidor::previewCTe(const std::vector<DocumentoImpressao>& ctes)
{
    LimpaClausulaIn(kListaConferencia);
    LimpaClausulaIn(kListaManual);
    contadorDacte = 0;
    QString mesclado;
    bool conferencia = false;
    bool manual = false;
    {
        BotoesTravados botoes(habilitarBotoes);
        exigirSelecao(ctes.empty());
        QStringList arquivos;
        for (const DocumentoImpressao& d : ctes) {
            if (d.situacao != QLatin1String("A") && d.situacao != QLatin1String("C") && d.forma_emissao != 5) {
                InsereClausulaIn(d.manual ? kListaManual : kListaConferencia, d.id);
                (d.manual ? manual : conferencia) = true;
                continue;
            }
            const QString arquivo = baixarPdf(QStringLiteral("cte"), d, false);
            if (!arquivo.isEmpty())
                arquivos.append(arquivo);
        }
        mesclado = mesclar(arquivos, QStringLiteral("Dactes"));
        if (!mesclado.isEmpty() && !AbreArquivo(mesclado))
            avisarPdfNaoAberto(m_log, QStringLiteral("DACTE"), mesclado);
    }
    contadorDacte = 0;
    const auto mostrar = [&](int lista, bool daMao) {
        const std::vector<CTeConferencia> linhas = lerCTesConferencia(lista, daMao);
        if (linhas.empty() || !visualizar)
            return;
        BotoesTravados botoes(habilitarBotoes);
        visualizar(relatorioDacteConferencia(linhas, daMao, contadorDacte));
    };
    if (conferencia)
        mostrar(kListaConferencia, false);
    if (manual)
        mostrar(kListaManual, true);
    return mesclado;
}

void ImpressaoDocumentosServidor::processarDocumentoImportado(const QString& acao, const QString& especie,
                                                              const QString& chave, const QString& numero)
{
    m_log.limparLog();
    const QString tipo = especie.toUpper() == QLatin1String("CTE") ? QStringLiteral("cte") : QStringLiteral("nfe");
    if (especie.toUpper() != QLatin1String("NFE") && tipo != QLatin1String("cte"))
        return;
    m_log.exibirLog(QStringLiteral("Buscando documento eletrônico..."));
    m_log.exibirLog((tipo == QLatin1String("cte") ? QStringLiteral("Realizando download da CT-e ")
                                                  : QStringLiteral("Realizando download da NF-e ")) +
                    numero + QStringLiteral(" ..."));
    DocumentoImpressao d;
    d.chave = chave;
    d.numero = numero;
    if (acao == QLatin1String("Visualizar")) {
        const QString arquivo = baixarPdf(tipo, d, false);
        if (arquivo.isEmpty())
            throw platform::Abort();
        m_log.exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), edoc::cor::sucesso());
        const QString mesclado =
            mesclar({arquivo}, tipo == QLatin1String("cte") ? QStringLiteral("Dactes") : QStringLiteral("Danfe"));
        if (!mesclado.isEmpty())
            AbreArquivo(mesclado);
    } else if (acao == QLatin1String("Imprimir")) {
        if (!imprimirNoServidor(tipo, d, false))
            throw platform::Abort();
        avisosUsuario().informacao(QStringLiteral("Documento impresso na impressora padrão!"));
    }
}
