#pragma once

#include <QString>

struct sqlite3;

namespace db {

// SQLite's failures in the words the ERP's error handling expects from Oracle: the nearest
// Oracle code and its text, SQLite's own words kept after it in parentheses for the technical
// details. A text that already starts with "ORA-" (raised by a routine or a trigger) stays.
QString oracleMessage(sqlite3* handle, int rc);
QString oracleMessage(int extendedCode, const QString& detail);

} // namespace db
