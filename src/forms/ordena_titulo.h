#pragma once

#include "forms/filtro_sql.h"

namespace ui {
class DBGrid;
}

namespace forms {

// A click on a grid's column title: the grid's query is ordered by the column's field (its text
// rewritten by filtro::ordenaPor from the ORDER BY marker on, the WHERE marker as `where` says) and
// reopens with its parameters' values kept, the hourglass showing meanwhile. With `alterna` the
// first click on a column sorts ascending, the next ones alternate, and the header shows the
// direction; otherwise no direction is written. When the database refuses the ordering, the query
// gets its previous text back and reopens, and the error goes on. A grid without a query, or a
// column without a field, is left as it is.
void OrdenaPorTitulo(ui::DBGrid& grid, int column, WhereMarker where, bool alterna = false);

} // namespace forms
