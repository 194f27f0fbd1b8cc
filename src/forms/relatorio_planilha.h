#pragma once

#include "platform/desktop/spreadsheet.h"

namespace db {
class DataSet;
}

namespace forms {

// Every row of the data set, from the first, under a title row of the fields' display names:
// floating-point fields as numbers, integer fields as whole numbers, date fields as dates (with
// their time), any other field as its display text; a null value is an empty cell. The data
// set's current row is where it was before.
desktop::Sheet sheetByFieldKind(db::DataSet& data);

// The first `columns` fields (0 or more than there are: all), each value as a number when its
// text reads as one, else as a date when it reads as one, else as that text. Each column is as
// wide as its title plus 3 characters and its longest value plus 5. The current row is kept.
desktop::Sheet sheetByText(db::DataSet& data, int columns);

} // namespace forms
