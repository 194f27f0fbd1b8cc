/*
 * Turns selected manifests into merged PDFs, printed pages or exported XML files. Preview and
 * printing share one walk over the selection, which hands each printable row to a callback and
 * returns the numbers of the others as one joined text for the closing warning. The callback
 * receives the dataset standing on its row, so it may read fields but must not move the cursor.
 * Export walks the selection itself, without the printable test, and ends at the first failure.
 * Files named by access key go to the process's private folder, exported ones to the folder the
 * caller gives.
 */
#include "edoc_core/documentos_mdfe.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/dataset.h"
#include "platform/kit/componentes.h"
#include "edoc_core/avisos_usuario.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <functional>

namespace {

// `numeros` is already joined for display; callers test it for emptiness first, since the sentence
// is built around whatever it holds.
QString naoImpressos(const QString& numeros)
{
    return QStringLiteral("Os Documentos ") + numeros +
           QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
}

// Walks the selection: `imprimir` for each printable manifest; the numbers of the others joined
// by ", ". An empty selection warns and aborts.
QString percorrerImprimiveis(db::DataSet& selecao, const std::function<void(db::DataSet&)>& imprimir)
{
    if (selecao.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        // Abort leaves the whole operation, so neither the callback nor any closing message of the
        // callers runs.
        throw platform::Abort();
    }
    QStringList ignorados;
    // Rewinding first covers the whole selection, whichever row the cursor stood on; afterwards it
    // stands past the last row.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (mdfeImprimivel(selecao.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString(),
                           int(selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger())))
            imprimir(selecao);
        else
            ignorados.append(selecao.fieldByName(QStringLiteral("NUMERO_MDFE")).asString());
    }
    return ignorados.join(QStringLiteral(", "));
}

// A manifest whose authorised XML the database lacks cannot be printed: the log names it and why,
// and the others go on.
bool xmlAutorizadoGravado(db::DataSet& mdfe, IExibirLog& log)
{
    // A text of blanks counts as missing. The walk has already taken such a row as printable, so
    // its number is not in the joined text and the caller has to account for it.
    if (!mdfe.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString().trimmed().isEmpty())
        return true;
    log.exibirLog(QStringLiteral("MDFe %1: o XML autorizado não está gravado no banco de dados; não foi impresso.")
                      .arg(mdfe.fieldByName(QStringLiteral("NUMERO_MDFE")).asString()),
                  edoc::cor::falha());
    return false;
}

// Refuses both kinds of slash on every platform, because an exported name is joined to a folder
// path: "a/b" and ".." fail, while "a..b" passes as an ordinary name.
bool nomeDeArquivoSimples(const QString& nome)
{
    static const QRegularExpression separadores(QStringLiteral("[/\\\\]"));
    return !nome.trimmed().isEmpty() && !nome.contains(separadores) && nome != QLatin1String(".") &&
           nome != QLatin1String("..");
}

} // namespace

// The letters are compared exactly, capitals included. With `forma_emissao` 1 a situation "R"
// gives false; with 2 the same "R" gives true.
bool mdfeImprimivel(const QString& situacao, int forma_emissao)
{
    return situacao == QLatin1String("E") || situacao == QLatin1String("A") || situacao == QLatin1String("C") ||
           forma_emissao != 1;
}

// The key is checked before any path is built: 43 digits, or a key with a letter or slash, raise.
// `extensao` is appended unchecked, so callers must build it from fixed text or from parts they
// have already restricted.
QString arquivoTemporarioMDFe(const QString& chave_acesso, const QString& extensao)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    if (!formato.match(chave_acesso).hasMatch())
        throw platform::Error(QStringLiteral("Chave de acesso inválida para o arquivo do MDFe: ") + chave_acesso);
    // The temporary folder is shared by the machine's users here: the files go to a folder this
    // process made for itself, which only its user may enter, never to a name another user could
    // have made first.
    return QDir(platform::privateTempFolder()).filePath(chave_acesso + extensao);
}

DocumentosMDFe::DocumentosMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log) : m_spdMDFe(spdMDFe), m_log(log) {}

QString previewArquivosMDFe(db::DataSet& selecao, IExibirLog& log,
                            const std::function<QString(db::DataSet& mdfe)>& gerarPdf)
{
    QStringList arquivos;
    // An empty path from `gerarPdf` just adds nothing to the merge; such a row is not among
    // `ignorados`, which holds only those refused by state.
    const QString ignorados = percorrerImprimiveis(selecao, [&](db::DataSet& mdfe) {
        const QString pdf = gerarPdf(mdfe);
        if (!pdf.isEmpty())
            arquivos.append(pdf);
    });
    // Whether any PDF was made chooses the text. With three selected, one not printable and two
    // exported, the warning names the one and adds that the others were printed.
    if (!ignorados.isEmpty())
        avisosUsuario().aviso(arquivos.isEmpty() ? naoImpressos(ignorados)
                                                 : naoImpressos(ignorados) +
                                                       QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    // Keeps the merge from being called with an empty list.
    if (arquivos.isEmpty())
        return {};
    // The time in the name runs from day to second on a 24-hour clock: 5 March 2024 at 14:07:09
    // gives MDFe05032024140709.pdf.
    const QString mesclado = MesclaPDF(
        arquivos, QStringLiteral("MDFe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                      QStringLiteral(".pdf"));
    // Failing to open the PDF is only reported; the merged file exists and its path is still
    // returned.
    if (!AbreArquivo(mesclado))
        avisarPdfNaoAberto(log, QStringLiteral("DAMDFE"), mesclado);
    return mesclado;
}

QString DocumentosMDFe::previewMDFe(db::DataSet& selecao)
{
    return previewArquivosMDFe(selecao, m_log, [&](db::DataSet& mdfe) {
        // The missing XML has been logged by this call, so the empty result only tells the preview
        // to leave the row out.
        if (!xmlAutorizadoGravado(mdfe, m_log))
            return QString();
        const QString pdf = arquivoTemporarioMDFe(mdfe.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                                                  QStringLiteral(".pdf"));
        // Nothing here catches a kit exception, so one failed export ends the whole preview,
        // unlike printing, which goes on with the next row.
        m_spdMDFe.ExportarMDFe(mdfe.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString(), QString(), pdf, 1);
        // Set after the export because the file has to exist first; only its owner may then read
        // or write it.
        QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
        return pdf;
    });
}

void DocumentosMDFe::imprimirMDFe(db::DataSet& selecao, const QString& impressora)
{
    int impressos = 0;
    // Holds the printable manifests that failed, apart from `ignorados`, which were refused by
    // state. Inside this method the name hides the function `naoImpressos`.
    QStringList naoImpressos;
    const QString ignorados = percorrerImprimiveis(selecao, [&](db::DataSet& mdfe) {
        const QString numero = mdfe.fieldByName(QStringLiteral("NUMERO_MDFE")).asString();
        if (!xmlAutorizadoGravado(mdfe, m_log)) {
            naoImpressos << numero;
            return;
        }
        // One DAMDFE that does not print must not keep the others from the printer.
        try {
            // The counter rises only after the call returns, so a print that raises is never
            // counted.
            m_spdMDFe.ImprimirMDFe(mdfe.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString(), QString(), impressora);
            ++impressos;
        } catch (const std::exception& e) {
            m_log.exibirLog(QStringLiteral("MDFe %1: %2").arg(numero, platform::messageOf(e)), edoc::cor::falha());
            naoImpressos << numero;
        }
    });
    // Covers the case where `informarImpressao` would stay silent: two printable manifests that
    // both lack their XML leave `impressos` 0 and `ignorados` empty, and the user is sent to the
    // log.
    if (impressos == 0 && ignorados.isEmpty() && !naoImpressos.isEmpty())
        avisosUsuario().aviso(QStringLiteral("Os Documentos %1 não foram impressos: o motivo está no log.")
                                  .arg(naoImpressos.join(QStringLiteral(", "))));
    else
        informarImpressao(impressos, ignorados);
}

// The pair decides the message: (0, "15, 16") warns of those two alone, (2, "15") adds that the
// others were printed, (3, "") informs of success, and (0, "") shows nothing.
void informarImpressao(int impressos, const QString& ignorados)
{
    if (impressos == 0 && !ignorados.isEmpty())
        avisosUsuario().aviso(naoImpressos(ignorados));
    else if (!ignorados.isEmpty())
        avisosUsuario().aviso(naoImpressos(ignorados) + QStringLiteral("\rOS outros Documentos Selecionados foram impressos!"));
    else if (impressos > 0)
        avisosUsuario().informacao(QStringLiteral("Documentos impressos na impressora padrão!"));
}

// The leading `::` in the body is needed: without it the lookup would stop at this member and not
// reach the free function.
void DocumentosMDFe::salvarXMLDocumento(const QString& nome, const QString& pasta, const QString& xml)
{
    ::salvarXMLDocumento(m_log, nome, pasta, xml);
}

void salvarXMLDocumento(IExibirLog& log, const QString& nome, const QString& pasta, const QString& xml)
{
    log.exibirLog(QStringLiteral("Recuperando XML"));
    try {
        // Runs before the file is opened, so a text reporting an exception never ends up saved as
        // a document.
        validaException(xml, QStringLiteral("|"));
        // The name comes from the database: it may only name a file inside the chosen folder.
        if (!nomeDeArquivoSimples(nome))
            throw platform::Error(QStringLiteral("Nome de arquivo inválido: ") + nome);
        // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failed
        // write leaves an existing file of that name as it was.
        QSaveFile arquivo(pasta + QLatin1Char('/') + nome + QStringLiteral(".xml"));
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml.toUtf8()) < 0 || !arquivo.commit())
            throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo.fileName() +
                                  QStringLiteral(": ") + arquivo.errorString());
    } catch (const std::exception& e) {
        // Whatever was caught leaves as a platform::Error carrying the text already shown in the
        // box, so a caller that shows it again tells the user twice.
        const QString mensagem = QStringLiteral("Problemas ao exportar XML!\r") + platform::messageOf(e);
        avisosUsuario().erro(mensagem);
        throw platform::Error(mensagem);
    }
}

void DocumentosMDFe::exportarXMLMDFe(db::DataSet& selecao, const QString& pasta)
{
    // The first failure raises out of the loop: files written before it stay in the folder, later
    // rows are not tried and the success lines are not reached.
    for (selecao.first(); !selecao.eof(); selecao.next())
        salvarXMLDocumento(selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), pasta,
                           selecao.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString());
    m_log.exibirLog(QString(), edoc::cor::sucesso());
    m_log.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, edoc::cor::sucesso());
}
