#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// "Encerra" of the MDF-e page: the closing event (the end of the trip) of authorised manifests
// through the MDF-e kit component, then the closed state read back from the authority. Runs
// without a window.
class EncerramentoMDFe
{
public:
    EncerramentoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log);

    // Every manifest of the selection (ID_MDFE) in its order; a failure ends the run at that
    // manifest and raises, so the following ones are not closed.
    void encerrarMDFeSelecionados(db::DataSet& selecao);

    // One manifest: only an authorised one (a warning for any other, and the run goes on). The
    // event is sent with the closing date (today, when none is stored) and the emitter's state and
    // municipality, its date-time and time-zone argument in the emitter state's zone. A refused
    // event or a failure shows the error box and raises with the message; once accepted, the
    // authority's answer is logged and a closed manifest stored with its closing date and
    // protocol.
    void processarEncerramentoMDFe(double id_mdfe);

private:
    kit::IKitMDFe& m_spdMDFe;
    db::Database& m_banco;
    IExibirLog& m_log;
};
