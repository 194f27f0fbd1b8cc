/*
 * Fetches manifest PDFs and XML from the fiscal-document server and asks it to e-mail them. Each
 * request is identified by the access key, and its answer goes through validaException before it
 * is used. The failure policy differs by operation: a PDF that fails is logged and left out, an
 * XML that fails is raised to the caller, and a mail that fails is logged so that the next
 * manifest still gets its turn.
 */
#include "edoc_core/mdfe/documentos_mdfe_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "edoc_core/email_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

const QString kCaminhoMDFe = QStringLiteral("/ManagerAPIWeb/mdfe/");

} // namespace

DocumentosMDFeServidor::DocumentosMDFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log)
    : m_cliente(cliente), m_log(log)
{
}

QString DocumentosMDFeServidor::previewMDFe(db::DataSet& selecao)
{
    // The shared preview routine drives the selection and calls back for each file it needs. The
    // callback reads the key and number from the data set it receives, and its empty result marks
    // a file that could not be fetched.
    return previewArquivosMDFe(selecao, m_log, [this](db::DataSet& mdfe) {
        return buscarPdfMDFe(mdfe.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                             mdfe.fieldByName(QStringLiteral("NUMERO_MDFE")).asString());
    });
}

QString DocumentosMDFeServidor::buscarPdfMDFe(const QString& chave, const QString& numero)
{
    try {
        const QString arquivo = arquivoTemporarioMDFe(chave, QStringLiteral(".pdf"));
        // With Url set to 1 the answer is the address of the PDF, not its bytes, which is why a
        // second request downloads it below.
        const QString resposta = m_cliente.get(kCaminhoMDFe + QStringLiteral("imprime"),
                                               {{QStringLiteral("ChaveNota"), chave}, {QStringLiteral("Url"), QStringLiteral("1")}});
        m_cliente.validaException(resposta);
        // The address is trimmed because surrounding blanks or a line break in the answer would
        // become part of it.
        m_cliente.baixarArquivo(resposta.trimmed(), arquivo);
        return arquivo;
    } catch (const std::exception& e) {
        m_log.exibirLog(QStringLiteral("Não foi possível obter o DAMDFE do MDFe ") + numero + QStringLiteral(": ") +
                            platform::messageOf(e),
                        edoc::cor::falha());
        // The empty path stands for the failure instead of an exception, so one bad manifest does
        // not end the preview of the others.
        return {};
    }
}

void DocumentosMDFeServidor::exportarXmlMDFe(const QString& chave, const QString& pasta)
{
    QString xml;
    try {
        xml = m_cliente.get(kCaminhoMDFe + QStringLiteral("xml"), {{QStringLiteral("ChaveNota"), chave}});
        m_cliente.validaException(xml);
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString mensagem = QStringLiteral("Problemas ao exportar XML!\r") + platform::messageOf(e);
        avisosUsuario().erro(mensagem);
        throw platform::Error(mensagem);
    }
    // Outside the try block on purpose of scope: a failure while saving the file is not reported
    // with the export message above, but leaves as salvarXMLDocumento raises it.
    salvarXMLDocumento(m_log, chave, pasta, xml);
}

void DocumentosMDFeServidor::gerenciaReenvioEmailsMDFe(db::DataSet& selecao)
{
    // Ordinary failures are absorbed inside enviarEmailMDFe, so the loop goes on to the next
    // manifest; only an abort ends it early.
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailMDFe(selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                        int(selecao.fieldByName(QStringLiteral("ID_MDFE")).asInteger()),
                        selecao.fieldByName(QStringLiteral("NUMERO_MDFE")).asString(),
                        selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
}

void DocumentosMDFeServidor::enviarEmailMDFe(const QString& chave, int id_mdfe, const QString& numero,
                                             double codigoEmpresa)
{
    try {
        m_log.exibirLog(QStringLiteral("Configurando envio de email..."));
        m_log.exibirLog(QStringLiteral("Carregando parâmetros..."));
        db::Query enderecos;
        enderecos.setSqlText(sqlEnderecosEmailMDFe());
        // Both parameters are needed: the manifest selects the parties and the company is passed
        // along with it to the address query.
        enderecos.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
        enderecos.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
        enderecos.open();
        // Each address gets a separate post, so recipients do not see one another. With three
        // addresses and a failure on the second, the first has been sent and the third is not
        // tried.
        for (enderecos.first(); !enderecos.eof(); enderecos.next()) {
            const QString email = enderecos.fieldByName(QStringLiteral("EMAIL")).asString();
            // The fields are "name=value" texts that the client encodes as one block. The copy
            // fields are sent empty rather than omitted, and AnexaPDF=1 goes with the text that
            // announces the PDF.
            const QStringList campos{
                QStringLiteral("EmailDestinatario=") + email,
                QStringLiteral("ChaveNota=") + chave,
                QStringLiteral("EmailCCo="),
                QStringLiteral("EmailCC="),
                QStringLiteral("Assunto=Envio de Manifesto Eletrônico de Documentos Fiscais"),
                QStringLiteral("Texto=Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"),
                QStringLiteral("AnexaPDF=1"),
            };
            m_log.exibirLog(QStringLiteral("Enviando email..."));
            const QString resposta = m_cliente.postBlocoCodificado(kCaminhoMDFe + QStringLiteral("email"), campos);
            m_log.exibirLog(QStringLiteral("Recuperando retorno..."));
            m_cliente.validaException(resposta);
            m_log.exibirLog(textoResposta(resposta) + QStringLiteral("! MDFe: ") + numero + QStringLiteral(" ! Destinatário :") +
                                email,
                            edoc::cor::sucesso());
        }
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Logged without raising again: this is what lets the resend loop continue after a failed
        // manifest.
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
