#pragma once

#include <QString>

namespace db {
class Query;
}

namespace forms {

// When a title click adds the line "/* Clausula WHERE */" before its ORDER BY block: when the text
// has no such marker, or when it had no ORDER BY block yet.
enum class WhereMarker { WhenMissing, WhenNoOrderBy };

// Sorts the query by one of its fields, as a click on a column title does: the text from the last
// line holding "/* Clausula ORDER BY */" on is replaced by that marker and ORDER BY the field's name
// in double quotes, and the query is reopened (its parameters keep their values). The hourglass
// shows meanwhile.
void OrdenaPorTitulo(db::Query& query, const QString& fieldName, WhereMarker where);

} // namespace forms
