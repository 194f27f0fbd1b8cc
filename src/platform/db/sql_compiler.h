#pragma once

#include "platform/db/sql_ast.h"
#include "platform/db/sql_types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db::sql {

struct CatalogColumn
{
    QString name; // exact, as the database keeps it
    SqlType type;
    int size = 0; // characters of a VARCHAR2(n) or CHAR(n) column; 0 unlimited
    NumberShape number{}; // of a numeric column: what a written value is fitted to
    bool blankPadded = false;                       // CHAR(n), NCHAR(n)
    bool narrow = true; // never holds a wide number (a numeric column whose shape is narrow)
};

// The catalog's view of a column declared `declared`.
CatalogColumn catalogColumn(const QString& name, const QString& declared);

// Where a value goes that a statement writes: its column's type and, for text, its size
// (Oracle refuses a longer text with ORA-12899 naming `column`); a number is fitted to its shape.
struct WriteTarget
{
    WriteTarget(SqlType t = SqlType::Unknown) : type(t) {}
    SqlType type;
    int size = 0;
    NumberShape number;
    bool blankPadded = false; // CHAR(n): Oracle fills the value with blanks to n characters
    QString column; // "SCHEMA"."TABLE"."COLUMN", as Oracle names it
};

// What the compiler may ask about the database and the values bound to a statement.
struct Catalog
{
    // Columns of a table or view by its flat name ("MERVA_FIS__MDFE"); nullopt when unknown.
    std::function<std::optional<std::vector<CatalogColumn>>(const QString& flatName)> table;
    // Declared type of one column when the table's columns are not known as a whole.
    std::function<QString(const QString& flatName, const QString& column)> columnType;
    // Type of the value bound to :NAME (upper case).
    std::function<SqlType(const QString& bindName)> bindType;
};

struct Compiled
{
    QString sql; // SQLite text
    QStringList columnNames;
    std::vector<SqlType> columnTypes;
    bool callsWriter = false; // calls a routine that writes to the database
    // A statement that refers to a sequence's NEXTVAL more than once, or to its NEXTVAL and its
    // CURRVAL, draws one value per row for all of them (ORA_SEQ_ROW): the number that tells its
    // rows from those of other statements. 0 when it has no such reference.
    qint64 sequenceStatement = 0;
    std::vector<bool> columnNarrow{}; // by column: never holds a wide number
};

// Checks a parsed statement as Oracle would (names, types, grouping) and writes it for SQLite
// with Oracle's semantics: exact decimal arithmetic, real division, date arithmetic, implicit
// conversions, NULL ordering, ROWNUM, outer joins written with (+). Errors are DbError naming
// `statementText`.
Compiled compileStatement(const Statement& statement, const Catalog& catalog, const QString& statementText);
Compiled compileQuery(const Query& query, const Catalog& catalog, const QString& statementText);
// A procedure called as a statement of an anonymous block: "SELECT routine(args)".
Compiled compileCall(const Expr& call, const Catalog& catalog, const QString& statementText);

// "MERVA_FIS.MDFE" -> "MERVA_FIS__MDFE"; unqualified names through the synonyms.
QString flatTableName(const Name& name, const QString& statementText);
// An identifier as SQLite must see it (quoted when it is not a plain upper-case name).
QString sqliteIdentifier(const QString& name);

} // namespace db::sql
