#pragma once

#include "platform/desktop/spreadsheet.h"

namespace desktop {

// Writes the sheet as an XLSX workbook (replacing path). Raises platform::Error when the sheet is
// larger than the format allows or the file cannot be written; no partial file is left.
void writeXlsx(const Sheet& sheet, const QString& path);

} // namespace desktop
