#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace db {
class DataSet;
} // namespace db

namespace edoc {

// What the checks before cancelling a selection of notes allow.
struct SelecaoCancelamentoNFe
{
    QList<double> cancelaveis;   // authorised, without a return occurrence
    QList<double> comOcorrencia; // told to the user and left out
};

struct RegrasCancelamentoNFe
{
    bool modoScan = false; // the issue mode in use is SCAN
    std::function<bool()> abateFechado;     // the slaughter tally of the notes is closed
    std::function<bool()> guiaRecolhimento; // ICMS guides are linked to the notes
    // The line break of the return-occurrence notice: each manager's own texts keep theirs.
    QString quebraLinha = QStringLiteral("\n");
};

// The checks of both managers before a cancellation, in their order: a note with a return
// occurrence is told and left out; a note not authorised, nothing left, a SCAN note outside the
// SCAN mode, a closed slaughter tally or linked ICMS guides refuse with a warning
// (platform::Abort), before anything is asked or sent.
SelecaoCancelamentoNFe verificarSelecaoCancelamentoNFe(db::DataSet& selecao, const RegrasCancelamentoNFe& regras);

} // namespace edoc
