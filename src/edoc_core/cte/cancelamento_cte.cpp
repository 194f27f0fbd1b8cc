/*
 * Cancels authorised CT-e both in the ERP and at the tax authority. Each one passes a chain of
 * checks, is reserved, and is then cancelled in the ERP inside a transaction that stays open while
 * the authority is asked. An accepted answer commits it and then records the cancelled status; a
 * refusal or an error undoes the ERP's part. The request goes out either through a function given
 * at construction or through the kit component, depending on the constructor used.
 */
#include "edoc_core/cte/cancelamento_cte.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/cte/situacao_cte.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/kit/componentes.h"

#include <exception>

CancelamentoCTe::CancelamentoCTe(kit::IKitCTe& spdCTe, db::Database& banco, IExibirLog& log,
                                 DialogosCancelamentoCTe dialogos)
    : m_spdCTe(&spdCTe), m_banco(banco), m_log(log), m_dialogos(std::move(dialogos))
{
}

// Setting m_pedido is what selects this route: cancelarCTe tests it before it would touch
// m_spdCTe, which this constructor is not given.
CancelamentoCTe::CancelamentoCTe(PedidoCancelamentoCTe pedido, db::Database& banco, IExibirLog& log,
                                 DialogosCancelamentoCTe dialogos)
    : m_pedido(std::move(pedido)), m_banco(banco), m_log(log), m_dialogos(std::move(dialogos))
{
}

// The result of each cancellation is ignored, so a CT-e that is turned down does not stop the ones
// after it. An exception from cancelarCTe does end the loop. One justification serves the whole
// selection.
void CancelamentoCTe::gerenciaCancelamentoCTe(db::DataSet& query, const TDadosCancelamento& dados)
{
    if (!dados.cancelar)
        return;
    for (query.first(); !query.eof(); query.next())
        cancelarCTe(query.fieldByName(QStringLiteral("ID_CTE")).asFloat(), dados);
}

// Answers true when the cancellation went through, and false when a check or, on the kit route,
// the authority turned it down. Failures after the reservation are logged and raised again; an
// exception in the checks before it goes to the caller without being logged here.
bool CancelamentoCTe::cancelarCTe(double id_cte, const TDadosCancelamento& dados)
{
    const auto avisar = [this](const QString& texto) {
        if (m_dialogos.avisar)
            m_dialogos.avisar(texto);
    };
    db::Query cte;
    // The state comes from the first two digits of the access key, which are its state code: a key
    // starting with 35 finds the row whose CODIGO_ORGAO_SEFAZ is 35. It supplies the time zone for
    // the event. The LEFT JOINs keep the CT-e's row even without a matching state or issuer, so
    // that a missing one is not taken for a missing CT-e.
    cte.setSqlText(QStringLiteral(
        "SELECT C.SITUACAO, TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'dd/MM/YYYY HH24:MI:ss') DATA_CANCELAMENTO_CTE, "
        "E.FUSO_HORARIO FUSO, E.UF, C.NUMERO_PROTOCOLO PROTOCOLO, C.CHAVE_ACESSO, C.JUSTIFICATIVA_CANCELAMENTO, "
        "MERVA.SO_NUMERO(EM.CPF_CNPJ) CNPJ "
        "FROM MERVA_FIS.CTE C "
        "LEFT JOIN MERVA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
        "LEFT JOIN MERVA_MAT.ESTADO E ON E.CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(C.CHAVE_ACESSO, 1, 2)) "
        "WHERE C.ID_CTE = :ID_CTE"));
    cte.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    cte.open();
    if (cte.isEmpty() || cte.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A")) {
        avisar(QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"));
        return false;
    }
    // The dialog function answers the status text of the manifest that blocks the cancellation,
    // and an empty text when none does. Without the function this check is skipped.
    const QString manifesto = m_dialogos.manifestoAtivo ? m_dialogos.manifestoAtivo(id_cte) : QString();
    if (!manifesto.isEmpty()) {
        avisar(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a "
                              "situação \"") +
               manifesto + QStringLiteral("\"!"));
        return false;
    }
    if (cteTemRecebimento(id_cte)) {
        avisar(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor "
                              "cancele a baixa do Titulo se quiser continuar o Cancelamento!"));
        return false;
    }
    const QString chave = cte.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    const QString protocolo = cte.fieldByName(QStringLiteral("PROTOCOLO")).asString().trimmed();
    const QString fuso = cte.fieldByName(QStringLiteral("FUSO")).asString();
    const QString dataCancelamento = cte.fieldByName(QStringLiteral("DATA_CANCELAMENTO_CTE")).asString();
    // The first text that is not blank wins: the one typed for this run, then the one stored on
    // the CT-e, then the fixed sentence. The event is thus never sent with a blank justification.
    QString justificativa = dados.justificativa;
    if (justificativa.trimmed().isEmpty())
        justificativa = cte.fieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO")).asString();
    if (justificativa.trimmed().isEmpty())
        justificativa = QStringLiteral("Erro na Digitação da Nota Fiscal");

    // In process before the authority hears of it: a lost answer is settled by a resolve.
    if (!reservarCTeParaCancelamento(id_cte)) {
        avisar(QStringLiteral("Atenção! A CTe foi alterada por outro usuário desde que foi listada e não está mais "
                              "\"Autorizada\": o cancelamento não foi enviado. Atualize a lista e verifique."));
        return false;
    }
    try {
        m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
        // The ERP's cancellation goes first and stays uncommitted, so an error there stops the
        // work before the authority is asked, and a refusal from the authority can still take it
        // back. The date travels as text and must keep the same mask in the SELECT above and in
        // this TO_DATE.
        db::Transaction transacao(m_banco);
        db::Query erp;
        erp.setSqlText(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_USUARIO(USER); MERVA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, "
                                      "TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), 'C'); END;"));
        erp.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
        erp.paramByName(QStringLiteral("DATA")).setAsString(dataCancelamento);
        erp.execSql();

        if (verificarDocumentoForaSistema(id_cte) != 0) {
            // Never reached the authority: the ERP's cancellation is all there is.
            db::Query situacao;
            situacao.setSqlText(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = :ID_CTE"));
            situacao.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
            situacao.execSql();
            transacao.commit();
            return true;
        }

        if (m_pedido) {
            const RespostaCancelamentoCTe r =
                m_pedido(chave, justificativa, fuso, cte.fieldByName(QStringLiteral("CNPJ")).asString());
            // Any code but 101 and 135 raises the server's message: rolled back below.
            validaRetornoCancelamentoCTe(r.protocolo, r.codigo, r.mensagem, justificativa, id_cte, r.dataCancelamento,
                                         m_log);
            // Commits before the status is recorded. If setarSituacaoCTeCancelado then fails, the
            // ERP's cancellation stands, in line with the authority, which has already accepted
            // it.
            transacao.commit();
            setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"), r.xml.isEmpty() ? QStringList() : QStringList{r.xml},
                                      r.dataCancelamento);
            return true;
        }
        m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        // The real instant in the emitter state's zone, whatever zone this machine's clock runs in.
        const QString dhEvento = dataHoraDoEstado(fuso, cte.fieldByName(QStringLiteral("UF")).asString());
        const QString resposta =
            m_spdCTe->CancelarCTEvento(chave, protocolo, justificativa, dhEvento, QStringLiteral("1"));
        // Checked before the reply is parsed, so that an error text raises its own message instead
        // of being read as an event's return.
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager retorno = lerRetornoEvento(resposta);
        const QString codigo = retorno.situacao.trimmed();
        // 101 and 135 are the codes taken as a cancellation. Testing them here lets a refusal on
        // this route end with a log entry and false; on the other route
        // validaRetornoCancelamentoCTe raises it and the caller gets an exception.
        if (codigo != QLatin1String("101") && codigo != QLatin1String("135")) {
            transacao.rollback();
            m_log.exibirLog(QString(), edoc::cor::sucesso());
            m_log.exibirLog(retorno.descricaoSituacao, edoc::cor::falha());
            return false;
        }
        validaRetornoCancelamentoCTe(retorno.protocoloCancelamento, codigo, retorno.descricaoSituacao, justificativa,
                                     id_cte, retorno.dataCancelamento, m_log);
        transacao.commit();
        setarSituacaoCTeCancelado(id_cte, chave, QStringLiteral("N"), retorno.XML, retorno.dataCancelamento);
        return true;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        m_log.exibirLog(mensagem, edoc::cor::falha());
        if (m_dialogos.mostrarErro)
            m_dialogos.mostrarErro(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\r"
                                                  "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"));
        // Raised again after logging, so the caller also learns of the failure; in
        // gerenciaCancelamentoCTe this leaves the remaining CT-e of the selection untouched.
        throw platform::Error(mensagem);
    }
}
