#pragma once

#include <QVariant>

struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

namespace db {

// Conversions between Qt values and SQLite's, with the embedded database's rules: empty text is
// NULL, dates are "YYYY-MM-DD HH:MM:SS" text, Booleans are 1/0.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// A number wider than SQLite's INTEGER and REAL (oracle_arithmetic.h) reaches the program as a
// QString of its exact digits with '.' as the decimal separator ("-98765432109876543210.5"), as
// Qt's drivers give numbers under their high-precision policy; QString::toDouble reads it.
QVariant columnValue(sqlite3_stmt* stmt, int column);
// The exact text of a wide number's BLOB; invalid for any other BLOB.
QVariant wideNumberValue(const void* bytes, int size);
QVariant argumentValue(sqlite3_value* value);
void resultValue(sqlite3_context* context, const QVariant& value);
QString storageText(const QDateTime& dateTime);
// "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD": the shapes dates are stored in.
bool isStorageDateText(const QString& text);
QDateTime storageDateTime(const QString& text); // only for text of those shapes

} // namespace db
