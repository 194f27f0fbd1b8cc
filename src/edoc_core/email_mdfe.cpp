/*
 * Mails manifests to their parties' billing addresses through the kit component. For each manifest
 * the XML, the event files and the PDF are first written to the private temporary folder, and then
 * the same attachments go out in one mail per address. The stages fail differently: an error while
 * preparing files reaches the caller, whereas one while reading addresses or sending is logged and
 * ends only that manifest. The kit component is shared and keeps its settings between calls, so it
 * is configured again before each mail.
 */
#include "edoc_core/email_mdfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The billing addresses of the manifest's parties, each with the company's sending settings.
// One row per e-mail row: an entity that is several parties gets each of its addresses once.
const QString kSqlEmail = QStringLiteral(
    "SELECT /*PRG#5067*/ EE.ID_ENTIDADE_EMAIL, EE.ID_ENTIDADE, EE.EMAIL, EE.TIPO_MAIL, "
    "P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP, P.SENHA_EMAIL "
    "FROM MERVA_VEN.ENTIDADE_EMAIL EE "
    "JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "WHERE EE.TIPO_MAIL = 'FA' AND EE.ID_ENTIDADE IN ("
    "SELECT C.DESTINATARIO_ID_ENTIDADE FROM MERVA_FIS.MDFE_DOCUMENTO D "
    "JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE WHERE D.ID_MDFE = :ID_MDFE "
    "UNION SELECT N.ID_ENTIDADE_DEST FROM MERVA_FIS.MDFE_DOCUMENTO D "
    "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL WHERE D.ID_MDFE = :ID_MDFE "
    "UNION SELECT D.DESTINATARIO_ID_ENTIDADE FROM MERVA_FIS.MDFE_DOCUMENTO D "
    "WHERE D.ID_MDFE = :ID_MDFE AND D.ID_CTE IS NULL AND D.ID_NOTA_FISCAL IS NULL "
    "AND D.DESTINATARIO_ID_ENTIDADE IS NOT NULL "
    "UNION SELECT M.EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE) "
    "ORDER BY EE.ID_ENTIDADE_EMAIL");

// The manifest's registered events as the authority answered them: the cancellation, the closing
// and each driver inclusion.
const QString kSqlEventos = QStringLiteral(
    "SELECT /*PRG#5069*/ M.XML_CANCELAMENTO XML FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE "
    "UNION ALL SELECT M.XML_ENCERRAMENTO FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE "
    "UNION ALL SELECT C.XML_INCLUSAO FROM MERVA_FIS.MDFE_MOTORISTA C WHERE C.ID_MDFE = :ID_MDFE");

// Each stored event (procEventoMDFe) as a file beside the manifest's, named by its event type and
// sequence.
QStringList gravarEventos(const QString& chave_acesso, int id_mdfe)
{
    // Both patterns expect the bare element, without prefix or attributes, and the first match in
    // the text is the one used; a failed match yields an empty capture.
    static const QRegularExpression tipo(QStringLiteral("<tpEvento>([0-9]{6})</tpEvento>"));
    static const QRegularExpression sequencia(QStringLiteral("<nSeqEvento>([0-9]{1,3})</nSeqEvento>"));
    db::Query eventos;
    eventos.setSqlText(kSqlEventos);
    eventos.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
    eventos.open();
    QStringList arquivos;
    for (; !eventos.eof(); eventos.next()) {
        const QString xml = eventos.fieldByName(QStringLiteral("XML")).asString();
        const QString tpEvento = tipo.match(xml).captured(1);
        // The query's UNION ALL also returns rows for events that never happened, such as the
        // cancellation column of a manifest not cancelled. Those have no event type and get no
        // file.
        if (tpEvento.isEmpty())
            continue;
        // Type 110111 with sequence 1 gives the key followed by "-110111-1-procEventoMDFe.xml".
        // The sequence keeps several events of one type from overwriting each other, and both
        // parts are digits by their patterns, so they cannot alter the path.
        const QString arquivo = arquivoTemporarioMDFe(
            chave_acesso, QStringLiteral("-") + tpEvento + QStringLiteral("-") + sequencia.match(xml).captured(1) +
                              QStringLiteral("-procEventoMDFe.xml"));
        // The stored text goes in as a single list element, so the join adds no line breaks to it.
        gravarXmlTemporario(arquivo, {xml});
        arquivos.append(arquivo);
    }
    return arquivos;
}

} // namespace

QString sqlEnderecosEmailMDFe()
{
    return kSqlEmail;
}

// `endereco` must stand on the row of the address to be mailed; the company's settings come
// repeated in each row of the same query.
void configurarEmailKit(kit::IComponenteKit& componente, db::DataSet& endereco, const QString& assunto,
                        const QString& mensagem)
{
    componente.setServidorSmtp(endereco.fieldByName(QStringLiteral("SERVIDOR_SMTP")).asString());
    componente.setPorta(int(endereco.fieldByName(QStringLiteral("PORTA_SMTP")).asInteger()));
    componente.setEmailRemetente(endereco.fieldByName(QStringLiteral("EMAIL_REMETENTE")).asString());
    componente.setUsuario(endereco.fieldByName(QStringLiteral("USUARIO_AUT_SMTP")).asString());
    componente.setSenha(endereco.fieldByName(QStringLiteral("SENHA_EMAIL")).asString());
    componente.setEmailDestinatario(endereco.fieldByName(QStringLiteral("EMAIL")).asString());
    // Clears the copies explicitly, since the component may still hold those of an earlier mail.
    componente.setCC(QString());
    componente.setCCo(QString());
    componente.setAssunto(assunto);
    componente.setMensagem(mensagem);
}

// Lines are joined with CRLF and written as UTF-8; no break is added after the last one.
void gravarXmlTemporario(const QString& caminho, const QStringList& xml)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml.join(QStringLiteral("\r\n")).toUtf8()) < 0 ||
        !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                              arquivo.errorString());
    // Has to follow commit(), which is what puts the finished file at this path.
    QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);
}

EmailMDFe::EmailMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log) : m_spdMDFe(spdMDFe), m_log(log) {}

// The flag does two things: it limits the run to rows in situation "A" and, inverted, decides
// whether progress is logged. An error raised while a manifest's files are prepared leaves this
// loop, so the rows after it are not handled.
void EmailMDFe::gerenciaReenvioEmailsMDFe(db::DataSet& query, bool pEnviandoAposAutorizacao)
{
    for (query.first(); !query.eof(); query.next()) {
        if (pEnviandoAposAutorizacao && query.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A"))
            continue;
        // The XML is split on CRLF here and joined with the same separator when written and
        // exported, so its text comes out unchanged.
        enviarEmailMDFe(query.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                        int(query.fieldByName(QStringLiteral("ID_MDFE")).asInteger()), !pEnviandoAposAutorizacao,
                        query.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString().split(QStringLiteral("\r\n")),
                        int(query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
                        query.fieldByName(QStringLiteral("NUMERO_MDFE")).asString());
    }
}

void EmailMDFe::enviarEmailMDFe(const QString& chave_acesso, int id_mdfe, bool exibirProgresso,
                                const QStringList& xml, int codigo_empresa, const QString& numero_mdfe)
{
    // Both paths are formed first, so a malformed key raises before anything is written.
    const QString arquivoXml = arquivoTemporarioMDFe(chave_acesso, QStringLiteral(".xml"));
    const QString arquivoPdf = arquivoTemporarioMDFe(chave_acesso, QStringLiteral(".pdf"));
    gravarXmlTemporario(arquivoXml, xml);
    const QStringList eventos = gravarEventos(chave_acesso, id_mdfe);
    // The kit is given the XML as text, not the file written above, and must finish the PDF before
    // the first mail attaches it.
    m_spdMDFe.ExportarMDFe(xml.join(QStringLiteral("\r\n")), QString(), arquivoPdf, 1);
    QFile::setPermissions(arquivoPdf, QFile::ReadOwner | QFile::WriteOwner);

    const QString assunto = QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais");
    const QString texto = QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
    // Silences the normal lines when `exibirProgresso` is false, the green success line included.
    // The handler below writes to the log directly, so failures are shown either way.
    const auto progresso = [&](const QString& linha, const QColor& cor = edoc::cor::progresso()) {
        if (exibirProgresso)
            m_log.exibirLog(linha, cor);
    };
    try {
        progresso(QStringLiteral("Configurando envio de email..."));
        progresso(QStringLiteral("Carregando parâmetros..."));
        db::Query destinatarios;
        destinatarios.setSqlText(kSqlEmail);
        destinatarios.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
        destinatarios.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigo_empresa);
        destinatarios.open();
        // Relies on open() leaving the cursor on the first row. With no billing address the loop
        // does nothing and no error is raised.
        for (; !destinatarios.eof(); destinatarios.next()) {
            const QString email = destinatarios.fieldByName(QStringLiteral("EMAIL")).asString();
            progresso(QStringLiteral("Enviando email..."));
            // Repeated for each row because the recipient is part of the component's settings; it
            // has to come before the send that uses them.
            configurarEmailKit(m_spdMDFe, destinatarios, assunto, texto);
            m_spdMDFe.EnviaEmailXMLMDFe(arquivoXml, arquivoPdf, email, eventos);
            progresso(QStringLiteral("Recuperando retorno..."));
            // Reached only when the send returned without raising, so each green line stands for
            // one address; an exception skips it and the addresses still to come.
            progresso(QStringLiteral("! MDFe: ") + numero_mdfe + QStringLiteral(" ! Destinatário :") + email,
                      edoc::cor::sucesso());
        }
    } catch (const std::exception& e) {
        // Also after a send: a mail that did not go must not look sent.
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
