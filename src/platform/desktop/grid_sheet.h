#pragma once

#include "platform/desktop/spreadsheet.h"

namespace ui {
class DBGrid;
} // namespace ui

namespace desktop {

// The grid as the user sees it: its visible columns in display order, titled as in the grid, and
// every row of its model. Numbers and dates stay numbers and dates (a number column keeps its
// display format when the spreadsheet can read it); other columns take their display text.
Sheet sheetFromGrid(const ui::DBGrid& grid);

} // namespace desktop
