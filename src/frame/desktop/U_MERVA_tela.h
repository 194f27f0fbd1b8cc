#pragma once

#include <QString>

class QWidget;

namespace ui {
class DBGrid;
} // namespace ui

// The shared routines that show or change something on screen.

// Editable or locked state of one input control of the known classes (exact classes, not
// descendants); any other control is left as it is.
void AjustaEdicaoCampo(QWidget* controle, bool editavel);
void HabilitaCampo(QWidget* controle, bool editavel);
// The background AjustaEdicaoCampo gives a field (white, or the menu colour when locked), for a
// control whose editable state is set another way (enabled, or read-only of its own).
void CorEdicaoCampo(QWidget* controle, bool editavel);
// Asks for a file and writes the grid's rows to it as XLSX or XLS.
void ExportaGridExcel(ui::DBGrid& grade);
QString SelecionaArquivoExportacao();
void RegistraDLL(const QString& arquivo, bool registrar, bool avisar);
void InstalaPDFSplitMerge(bool avisar);

// Stops the work (platform::Abort) after a warning when the user may not invoice CT-e.
void VerificaPermissaoCTe();

// Makes the module's message box the warning box of the shared routines (DefineCaixaAdvertencia,
// U_MERVA.h); the module calls it at start-up.
void InstalaCaixaAdvertenciaJanela();
