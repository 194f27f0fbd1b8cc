#pragma once

#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

// What the cancellation of NF-e asks of the manager's frame and of other subsystems.
struct DialogosCancelamentoNFe
{
    std::function<void(const QString&)> avisar;
    std::function<void(const QString&)> mostrarErro;
    // The status description of an active manifest (neither in typing nor cancelled) that carries
    // the note; empty when none does.
    std::function<QString(double id_nota)> manifestoAtivo;
    // The Supplier Pay cancellation of a cancelled note.
    std::function<void(double id_nota)> cancelarFaturamentoSupplierPay;
    // Whether the company issues NF-e (else the note printed on a form is cancelled by
    // `cancelarNotaImpressa`, without any call to the authority).
    std::function<bool()> utilizaNFe;
    std::function<void(double id_nota)> cancelarNotaImpressa;
};

// The cancellation of authorised NF-e through the kit: the ERP's cancellation routine runs once per
// note inside a transaction, the cancellation event (110111) goes to NFeRecepcaoEvento4, and the
// note becomes 'C' only when the authority confirms it; otherwise the ERP's work is rolled back and
// the note stays in process for a resolve.
class CancelamentoNFe
{
public:
    CancelamentoNFe(kit::IKitNFe& spdNFe, db::Database& banco, IExibirLog& log, DialogosCancelamentoNFe dialogos);

    // Every row of `query` (ID_NOTA_FISCAL) from the first, with the dialog's data; nothing when the
    // user did not confirm it. The notes of `ignoradas` (those the checks refused to cancel) are
    // passed over.
    void gerenciaCancelamento(db::DataSet& query, const TDadosCancelamento& dados,
                              const QList<double>& ignoradas = {});
    // One note. Refusals warn and return false; an error shows the error dialog, rolls back and
    // is raised again as a plain error. True when the note was cancelled.
    bool cancelarNFe(double id_nota, const TDadosCancelamento& dados);

private:
    kit::IKitNFe& m_spdNFe;
    db::Database& m_banco;
    IExibirLog& m_log;
    DialogosCancelamentoNFe m_dialogos;
};
