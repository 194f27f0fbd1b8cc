#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QColor>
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

// What the MDF-e page knows at the moment of a send.
struct OpcoesEnvioMDFe
{
    // The issue mode chosen in the mode list: 1 "NORMAL" or 2 "CONTINGENCIA".
    TFormaEmissao formaEmissao{1, QStringLiteral("NORMAL")};
    QString motivoContingencia;
    // The environment letter of the manager's label (letraAmbiente), for the technical notes.
    QString ambiente = QStringLiteral("P");
    // The delimiter of the fiscal-document server's replies as last loaded; empty when the manager
    // never loaded the server's settings.
    QString delimitador;
};

// The checks before an MDF-e operation on the working selection (key list 1). Each gives the
// warning that ends the operation, or an empty text when it may go on.
//
// The state check of a send ("E": every selected manifest in typing, and a contingency reason in
// contingency) or a resolve ("R": every selected manifest in process). An empty selection gives
// its own warning and nothing further is checked.
QString verificarOperacaoMDFe(const QString& operacao, const OpcoesEnvioMDFe& opcoes);
// The send guard: the first selected manifest whose romaneio has a note that is neither
// authorised, cancelled nor in contingency.
QString verificarNotasRomaneioMDFe();

// The order a lot is sent in: the ids of `ordemExibicao` (the grid's rows), or, when it is empty, the
// ids of `selecao` (ID_MDFE) in its own order.
QList<int> ordemEnvioMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao);

// One manifest's result as a log line: green for an authorisation, a cancellation, a closing or a
// contingency issue; red for a manifest left in process, in typing or denied; black otherwise.
struct LinhaRetornoMDFe
{
    QString texto;
    QColor cor;
};
LinhaRetornoMDFe linhaRetornoMDFe(const TRetornoManager& retorno);
void exibirRetornoMDFe(IExibirLog& log, const TRetornoManager& retorno);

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
