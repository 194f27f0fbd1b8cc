#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/mdfe/operacao_mdfe.h"
#include "edoc_core/retorno_manager.h"

#include <QString>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// The authority's answer about one manifest: the query reply read and completed for the manifest
// (status letter and its description, key parts, dates and protocols of the authorisation and of
// a cancellation or closing event). A reply that reports an exception raises with the kit's text
// (split on `delimitador`); a reply that is not XML raises the reader's error.
TRetornoManager consultarMDFe(kit::IKitMDFe& spdMDFe, const QString& chave_acesso, double id_mdfe,
                              const QString& delimitador = QStringLiteral("|"));

// "Resolve" of the MDF-e page: asks the authority for the state of manifests left in process and
// stores it. Runs without a window: warnings through the message dialogs, progress in the log.
class ResolucaoMDFe
{
public:
    ResolucaoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log);

    // Every manifest of the working selection (ID_MDFE, CHAVE_ACESSO), in its order. Only in the
    // normal issue mode and only for manifests in process: either refusal warns, asks nothing and
    // answers false. The page ticks its list again after a run, also after a failure.
    bool resolverMDFeSelecionados(db::DataSet& selecao, const OpcoesEnvioMDFe& opcoes);

    // One manifest: the authority's state is stored (a rejection puts it back in typing with the
    // normal issue mode, an authorisation also stores the kit's XML) and logged. A manifest still
    // in process stays so and its answer is logged. A failure is logged in red and stores nothing.
    TRetornoManager resolverMDFe(int id_mdfe, const QString& chave_acesso);

private:
    kit::IKitMDFe& m_spdMDFe;
    db::Database& m_banco;
    IExibirLog& m_log;
    QString m_delimitador = QStringLiteral("|");
};
