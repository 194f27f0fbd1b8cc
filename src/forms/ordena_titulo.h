#pragma once

#include "forms/filtro_sql.h"

#include <QString>

namespace db {
class Query;
}

namespace forms {

// Sorts the query by one of its fields, as a click on a column title does (the text rewritten by
// filtro::ordenaPor, without a direction), and reopens it (its parameters keep their values). The
// hourglass shows meanwhile.
void OrdenaPorTitulo(db::Query& query, const QString& fieldName, WhereMarker where);

} // namespace forms
