#pragma once

#include <QString>

namespace host {

// The traceability export's folder of the demo: "safetrace" beside the database file, for this
// run only (the module reads MDFE_SAFETRACE_PASTA before [SafeTrace] PastaExportacao of
// "mdfe.ini"), unless the environment or the ini names one. Nothing is written into the ini, which
// every database opened through this host shares. (The insurer's address needs no entry: its
// default is the demo's stand-in.)
void prepararRastreabilidadeDemonstracao(const QString& databasePath);

} // namespace host
