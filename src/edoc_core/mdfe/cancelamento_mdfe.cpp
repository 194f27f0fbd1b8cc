/*
 * Cancels authorised manifests one by one: reads the row, sends the event through the kit, reads
 * the reply and stores the outcome. The reply passes a service failure check first, then two
 * readers, one for protocol and date, the other for the authority's code and reason. The database
 * is written only after the authority answered, in a transaction opened for that single manifest.
 * Refusals and failures travel as exceptions, which is what stops a run over a selection.
 */
#include "edoc_core/mdfe/cancelamento_mdfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/kit/componentes.h"
#include "platform/kit/mdfe_xml.h"
#include "edoc_core/avisos_usuario.h"

CancelamentoMDFe::CancelamentoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log)
    : m_spdMDFe(spdMDFe), m_banco(banco), m_log(log)
{
}

// The selection supplies just the ids; each row is read again before its cancellation. Since
// nothing is caught here, an exception from one manifest leaves the loop, while a manifest that is
// merely not authorised returns normally and the next one follows.
void CancelamentoMDFe::cancelarMDFeSelecionados(db::DataSet& selecao, const TDadosCancelamento& dados)
{
    if (!dados.cancelar)
        return;
    for (selecao.first(); !selecao.eof(); selecao.next())
        processarCancelamentoMDFe(selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat(), dados.justificativa);
}

void CancelamentoMDFe::processarCancelamentoMDFe(double id_mdfe, const QString& justificativa)
{
    const QString conexao = m_banco.databaseName();
    const auto mdfe = abrirCancelamentoMDFe(id_mdfe, conexao);
    // The status comes from the row just opened, not from the selection, which may have been
    // loaded earlier. The return happens before the kit is called, so nothing is sent for such a
    // manifest.
    if (mdfe->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A")) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    // The manifest is not marked in process: a refused event changes nothing of what is stored.
    m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
    try {
        m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString chave = mdfe->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        const QString fusoHorario = mdfe->fieldByName(QStringLiteral("FUSO")).asString();
        const QString uf = mdfe->fieldByName(QStringLiteral("EMITENTE_UF")).asString();
        // The event's time and its zone text are both derived from the same FUSO and EMITENTE_UF
        // values, so the two agree with each other.
        const QString resposta = m_spdMDFe.CancelarMDFe(
            chave, mdfe->fieldByName(QStringLiteral("PROTOCOLO")).asString(), justificativa,
            dataHoraEventoMDFe(fusoHorario, uf), QStringLiteral("1"), textoFuso(fusoDoEstado(fusoHorario, uf)));
        // A failure of the service is reported with the kit's text, not as a reply that is not XML.
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager retorno = lerRetornoEvento(resposta);
        const RespostaEventoMDFe evento = lerRespostaEventoMDFe(resposta);
        const QString linha = linhaRespostaMDFe(chave, evento.cStat, evento.xMotivo);
        // The event's XML is fetched only for a registered event; otherwise it stays empty. The
        // fetch also happens before the transaction opens, because it goes through the kit as
        // well.
        const QString xml =
            evento.registrado() ? lerXMLEventoMDFe(m_spdMDFe, kit::mdfe::kCancelamento, chave, 1) : QString();
        // The transaction opens once the authority answered: none is held across its call.
        db::Transaction transacao(m_banco);
        // This call raises for a refused event, so the commit below is reached only after the
        // update ran.
        validaRetornoCancelamentoMDFe(retorno.protocoloCancelamento, evento.cStat, linha, justificativa, id_mdfe,
                                      retorno.dataCancelamento, xml);
        transacao.commit();
    } catch (const std::exception& e) {
        // Whatever was raised above leaves as platform::Error with its message kept, so callers
        // deal with one exception type.
        throw platform::Error(platform::messageOf(e));
    }
}

// The code is checked before the first statement runs, so a refusal leaves the row untouched. The
// comparison ignores surrounding blanks, but the returned code is the text as received: " 135" is
// accepted and comes back as " 135".
QString CancelamentoMDFe::validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo,
                                                        const QString& p_codigo_retorno_sefaz,
                                                        const QString& p_mensagem_cancelamento,
                                                        const QString& p_justificativa_cancelamento, double id_mdfe,
                                                        const QString& pDataCancelamento,
                                                        const QString& p_xml_cancelamento)
{
    if (p_codigo_retorno_sefaz.trimmed() != QLatin1String("135"))
        throw platform::Error(p_mensagem_cancelamento);
    // The query names the same database the transaction was opened on, so the update belongs to
    // that transaction.
    db::Query atualizar(nullptr, m_banco.databaseName());
    // NVL keeps the XML already stored when the parameter is null. The date must arrive as
    // "dd/mm/yyyy hh:mm:ss", the form the reply reader produces, because TO_DATE raises on text
    // that does not fit its mask.
    atualizar.setSqlText(QStringLiteral("UPDATE /*PRG#5063*/ MERVA_FIS.MDFE SET "
                                        "NUMERO_PROTOCOLO_CANCELAMENTO = :NUMERO_PROTOCOLO_CANCELAMENTO, "
                                        "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA_CANCELAMENTO, "
                                        "USUARIO_CANCELAMENTO = :USUARIO_CANCELAMENTO, "
                                        "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), "
                                        "XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO), "
                                        "SITUACAO_MDFE = 'C' WHERE ID_MDFE = :ID_MDFE"));
    atualizar.paramByName(QStringLiteral("NUMERO_PROTOCOLO_CANCELAMENTO")).setAsString(p_numero_protocolo);
    atualizar.paramByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO")).setAsString(p_justificativa_cancelamento);
    atualizar.paramByName(QStringLiteral("USUARIO_CANCELAMENTO")).setAsString(BuscaUsuarioBanco().trimmed());
    atualizar.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(pDataCancelamento);
    atualizar.paramByName(QStringLiteral("XML_CANCELAMENTO")).setAsMemo(p_xml_cancelamento);
    atualizar.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    atualizar.execSql();
    m_log.exibirLog(QString(), edoc::cor::sucesso());
    m_log.exibirLog(p_mensagem_cancelamento, edoc::cor::sucesso());
    return p_codigo_retorno_sefaz;
}
