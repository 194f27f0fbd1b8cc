#pragma once

#include <QString>

namespace host {

// The traceability export's folder of the demo in "mdfe.ini" beside the host ([SafeTrace]
// PastaExportacao): "safetrace" beside the database file, written only when absent, so an
// installation's own folder stays. (The insurer's address needs no entry: its default is the
// demo's stand-in.)
void prepararRastreabilidadeDemonstracao(const QString& databasePath);

} // namespace host
