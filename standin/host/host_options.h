#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace host {

// What the host was asked to do on its command line.
struct HostOptions
{
    QString databasePath; // the embedded database file; created on first use
    QString modulePath;   // the module library to load
    int language = 1;     // 1 Portuguese, 2 Spanish, 3 English
    int company = 1;      // the session's company
    bool modal = true;
    bool show = true; // false: DBSync and LibExit only
    std::optional<qint64> serverClockOffsetSeconds;
    std::optional<qint64> tripMonitoringRomaneio; // opens the trip-monitoring form instead of the list
    // What the route-planning screen has selected for the Ravex operations of the trip monitoring:
    // the vehicle, the orders and the route to cancel (tela_roteirizacao.h gives the defaults).
    std::optional<qint64> roteirizacaoVeiculo;
    std::optional<QList<qint64>> roteirizacaoPedidos;
    std::optional<qint64> roteirizacaoRota;
    // Receivable titles whose slips the host produces as the ERP's receivables screen does, in
    // place of opening the workspace.
    QList<qint64> titulosReceber;
    // One operation of the card checkout on an order, as the ERP's order screen runs it, in place
    // of opening the workspace: the operation's name ("CriarLinkPagamento"...) and the order.
    QString checkoutOperacao;
    qint64 checkoutPedido = 0;
    // The romaneio whose reclassification is posted to the webhooks API as undoing its invoicing
    // does, in place of opening the workspace.
    std::optional<qint64> reclassificacaoRomaneio;
    // A romaneio handed over after its invoices' authorisation (layout-R trip, traceability), as a
    // document manager would, in place of opening the workspace.
    std::optional<qint64> handOffRomaneio;
    // CT-e (ids) or trips (ids) handed to the document manager as the ERP's CT-e and trip screens
    // do, in place of opening the workspace.
    QList<qint64> conhecimentos;
    QList<qint64> viagens;
    // A CT-e (its id) endorsed with its insurer, in place of opening the workspace.
    std::optional<qint64> endorseCte;
    // Runs the coupon through send, reprint and cancel as the point of sale does.
    std::optional<qint64> cupomPDV;
    // The invoicing screens' hand-over: the manager's page ("romaneio", "nfe", "ordem-compra") and
    // the documents' ids.
    QString edocPagina;
    QList<qint64> edocIds;
    // Set for -h or --help: the text to print; nothing else is to be done.
    QString helpText;
};

// Reads the command line (arguments include the program name). Needs no application object, so
// that help and option errors need no display. The database and module paths stay empty when not
// given (see completeDefaults). Throws platform::Error with a message for a bad option.
HostOptions parseOptions(const QStringList& arguments);

// Fills the paths the command line left out: the database in the user's data folder, the module
// beside the host or where the build tree puts it. Needs the application object.
void completeDefaults(HostOptions& options);

} // namespace host
