/*
 * Cancels authorised MDFes through the kit and records the accepted cancellation in the database.
 * The selected rows are walked one by one; for each, the situation is checked, the kit is called,
 * and its reply is parsed and handed to validaRetornoCancelamentoMDFe, which updates the MDFe.
 * Errors come out as platform::Error, while progress and the final message go to the log received
 * at construction.
 */
#include "edoc_core/cancelamento_mdfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/ui/message_dialogs.h"

CancelamentoMDFe::CancelamentoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log)
    : m_spdMDFe(spdMDFe), m_banco(banco), m_log(log)
{
}

// An MDFe that is not authorised only gives a warning and the loop goes on, but an error in one
// leaves the loop, so the rows after it are not tried. The same justification serves the whole
// selection.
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
    // Judged on the record just opened, not on the selection's row, and before the situation is
    // changed below, so a refused MDFe stays as it was.
    if (mdfe->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A")) {
        ui::warning(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    setarSituacaoMDFeProcessamento(id_mdfe, conexao);
    m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
    // True only when this method opened the transaction itself. If one was already open, its
    // commit or rollback is left to whoever opened it.
    bool iniciou = false;
    try {
        m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString resposta = m_spdMDFe.CancelarMDFe(
            mdfe->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
            mdfe->fieldByName(QStringLiteral("PROTOCOLO")).asString(), justificativa, dataHoraEventoMDFe(),
            QStringLiteral("1"), mdfe->fieldByName(QStringLiteral("FUSO")).asString());
        // A failure of the service is reported with the kit's text, not as a reply that is not XML.
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager retorno = lerRetornoEvento(resposta);
        // The transaction opens once the authority answered: none is held across its call.
        if (!m_banco.inTransaction()) {
            m_banco.startTransaction();
            iniciou = true;
        }
        // Raises when the cancellation was not accepted, which leads to the handler below instead
        // of the commit.
        validaRetornoCancelamentoMDFe(retorno.protocoloCancelamento, retorno.situacao, retorno.descricaoSituacao,
                                      justificativa, id_mdfe, retorno.dataCancelamento);
        if (iniciou)
            m_banco.commit();
    } catch (const std::exception& e) {
        if (iniciou && m_banco.inTransaction())
            m_banco.rollback();
        throw platform::Error(platform::messageOf(e));
    }
}

// Any code other than 135, spaces aside, raises the authority's message before the database is
// touched, so a normal return means the update ran. It does not commit: that belongs to the owner
// of the transaction.
QString CancelamentoMDFe::validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo,
                                                        const QString& p_codigo_retorno_sefaz,
                                                        const QString& p_mensagem_cancelamento,
                                                        const QString& p_justificativa_cancelamento, double id_mdfe,
                                                        const QString& pDataCancelamento)
{
    if (p_codigo_retorno_sefaz.trimmed() != QLatin1String("135"))
        throw platform::Error(p_mensagem_cancelamento);
    db::Query atualizar(nullptr, m_banco.databaseName());
    atualizar.setSqlText(QStringLiteral("UPDATE /*PRG#5063*/ MERVA_FIS.MDFE SET "
                                        "NUMERO_PROTOCOLO_CANCELAMENTO = :NUMERO_PROTOCOLO_CANCELAMENTO, "
                                        "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA_CANCELAMENTO, "
                                        "USUARIO_CANCELAMENTO = :USUARIO_CANCELAMENTO, "
                                        "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), "
                                        "SITUACAO_MDFE = 'C' WHERE ID_MDFE = :ID_MDFE"));
    atualizar.paramByName(QStringLiteral("NUMERO_PROTOCOLO_CANCELAMENTO")).setAsString(p_numero_protocolo);
    atualizar.paramByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO")).setAsString(p_justificativa_cancelamento);
    atualizar.paramByName(QStringLiteral("USUARIO_CANCELAMENTO")).setAsString(BuscaUsuarioBanco().trimmed());
    // Has to be text in the form of the TO_DATE mask above, day first and with a 24-hour time,
    // because the database does the conversion.
    atualizar.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(pDataCancelamento);
    atualizar.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    atualizar.execSql();
    m_log.exibirLog(QString(), edoc::cor::sucesso());
    m_log.exibirLog(p_mensagem_cancelamento, edoc::cor::sucesso());
    return p_codigo_retorno_sefaz;
}
