#pragma once

#include "platform/desktop/spreadsheet.h"

namespace desktop {

// Writes the sheet as an XLS workbook (BIFF8 in a compound document), replacing path. Raises
// platform::Error when the sheet is larger than the format allows (65,536 rows with the titles,
// 256 columns) or the file cannot be written.
void writeXls(const Sheet& sheet, const QString& path);

} // namespace desktop
