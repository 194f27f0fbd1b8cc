#pragma once

#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"

#include <QString>
#include <functional>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitCTe;
} // namespace kit

// What the fiscal-document server answered to one CT-e cancellation, read from
// "protocol|code|message" and, when it was accepted, completed with the cancellation's date and
// event XML.
struct RespostaCancelamentoCTe
{
    QString protocolo;
    QString codigo;
    QString mensagem;
    QString dataCancelamento; // "dd/MM/yyyy HH:mm:ss"
    QString xml;              // the procEventoCTe; empty when the server gave none
};

// The cancellation request of the server-mode manager: the CT-e's key, the justification, the
// time zone of its state and its emitter's CNPJ.
using PedidoCancelamentoCTe = std::function<RespostaCancelamentoCTe(
    const QString& chave, const QString& justificativa, const QString& fuso, const QString& cnpj)>;

// What the cancellation of CT-e asks of the manager's frame.
struct DialogosCancelamentoCTe
{
    std::function<void(const QString&)> avisar;
    std::function<void(const QString&)> mostrarErro;
    // The status description of an active manifest that carries the CT-e; empty when none does.
    std::function<QString(double id_cte)> manifestoAtivo;
};

// The cancellation of authorised CT-e, through the kit or through the fiscal-document server, as
// the NF-e's: the ERP's cancellation runs once per CT-e inside a transaction, the cancellation
// event goes to the authority, and the transaction is committed only when it answers 101 or 135; a
// refusal or a failure rolls the ERP back and leaves the CT-e in process for a resolve (through the
// server a refusal is an error: its message is raised after the error box). A CT-e issued outside
// the system is cancelled in the ERP only, and that cancellation is committed.
class CancelamentoCTe
{
public:
    CancelamentoCTe(kit::IKitCTe& spdCTe, db::Database& banco, IExibirLog& log, DialogosCancelamentoCTe dialogos);
    CancelamentoCTe(PedidoCancelamentoCTe pedido, db::Database& banco, IExibirLog& log,
                    DialogosCancelamentoCTe dialogos);

    // Every row of `query` (ID_CTE) from the first; nothing when the dialog was not confirmed.
    void gerenciaCancelamentoCTe(db::DataSet& query, const TDadosCancelamento& dados);
    // One CT-e. Refusals warn and return false; an error shows the error dialog, rolls back and is
    // raised again as a plain error. True when the CT-e was cancelled.
    bool cancelarCTe(double id_cte, const TDadosCancelamento& dados);

private:
    kit::IKitCTe* m_spdCTe = nullptr;
    PedidoCancelamentoCTe m_pedido;
    db::Database& m_banco;
    IExibirLog& m_log;
    DialogosCancelamentoCTe m_dialogos;
};
