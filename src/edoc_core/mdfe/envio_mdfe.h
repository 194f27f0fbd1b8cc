#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/mdfe/operacao_mdfe.h"
#include "edoc_core/retorno_manager.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// The MDF-e send of the kit-mode manager: every selected manifest is marked in process, built as
// TX2, converted, signed and sent synchronously through the MDF-e kit component; the reply is read,
// interpreted, stored on the manifest and logged. No window is needed: the page hands over its
// selection, the order its grid shows and what it knows (OpcoesEnvioMDFe).
class EnvioMDFe
{
public:
    EnvioMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log);

    // Sends the manifests of `selecao` (a data set with ID_MDFE and NUMERO_MDFE), in the order of
    // the ids in `ordemExibicao` (the grid's rows; ids not selected are skipped), or in the
    // selection's order when it is empty. All share one batch number. Returns the last manifest's
    // result. Any error ends the send at that manifest and propagates: the manifests sent before
    // keep their results, the failing one stays in process, the following ones are not sent.
    TRetornoManager enviarLoteMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                   const OpcoesEnvioMDFe& opcoes);

    // "Envia" as the page runs it: the send guard and the state check, each warning through
    // `avisar` and ending the send with nothing sent (no value); then `aoIniciar` (the page clears
    // its log) and the send.
    std::optional<TRetornoManager> enviarSelecao(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                 const OpcoesEnvioMDFe& opcoes,
                                                 const std::function<void(const QString&)>& avisar,
                                                 const std::function<void()>& aoIniciar = {});

private:
    TRetornoManager enviarMDFe(TMDFe& mdfe, const QString& numero, qint64 lote, const OpcoesEnvioMDFe& opcoes);

    kit::IKitMDFe& m_spdMDFe;
    db::Database& m_banco;
    IExibirLog& m_log;
};
