#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QColor>
#include <QList>
#include <QString>

namespace db {
class DataSet;
} // namespace db

// What the send and the resolve of the MDF-e page share: what the page knows at the moment of an
// operation, the checks before it and the log line of a result.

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
