#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QDialog;

// The module's life as the host drives it: start-up, hand-over of the host's connection and
// start-up parameters, the opening of the main form and shut-down.
namespace frame {

// The start-up: creates the shared search dialogs, the error dialog and the shared data module
// and sets the short date format, and registers the kit-mode document manager with the manager
// factory. Widgets need the QApplication, so it runs on the first call of DBSync or Ex_F_MDFe
// rather than at load time. Creates only what is missing.
void LibraryLoad();

// Adopts the host's connection (the name of its QtSql connection; empty: none) and the start-up
// parameters it left in the session table, installs the error dialog as the exception handler
// and sets the language.
void DBSync(const QString& handle);

// Opens the main form that createForm builds. Modal: refused with a warning when the server's
// clock is more than three hours away from this computer's; freed afterwards. Not modal: shown
// and left open.
void Ex_F_MDFe(bool modal, const std::function<QDialog*()>& createForm);

// Releases the document manager (its form, its creator and the company parameters it read), then
// frees the shared dialogs and the data module, in that order.
void LibExit();

// Whether the server's clock and the local one are more than 0.125 day (three hours) apart.
bool RelogioDivergente(const QDateTime& servidor, const QDateTime& local);

} // namespace frame

// Reads the start-up parameters (session rows named "*BDE*...") as "NAME=value" lines, in the
// host's order, and deletes them.
QString CarregaParametrosSessao();
