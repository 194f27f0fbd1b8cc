#pragma once

#include "platform/db/sql_compiler.h"
#include "platform/db/sql_types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {

// What one Oracle statement becomes on the embedded backend.
struct TranslatedStatement
{
    enum class Kind {
        Select, // returns rows
        Exec,   // DML or DDL
        Block,  // anonymous block: `parts` run in order, as one statement
        Commit,
        Rollback,
        Savepoint,  // SAVEPOINT name: `savepoint`
        RollbackTo, // ROLLBACK [WORK] TO [SAVEPOINT] name: `savepoint`
        SetRole, // accepted and ignored: the embedded database has no roles
        CreateSequence,
        Nothing, // empty or comment-only text: succeeds without doing anything
    };
    Kind kind = Kind::Nothing;
    QString sql; // SQLite text for Select and Exec
    // Select: the result's column names and types as Oracle gives them (Unknown: decided by values).
    QStringList columnNames;
    std::vector<SqlType> columnTypes;
    std::vector<TranslatedStatement> parts;
    // Writes to the database's tables: DML, a block holding DML, a call of a routine that writes.
    // Such a statement takes the write lock before it reads when no transaction holds it yet.
    bool writes = false;
    // Non-zero when the statement draws a sequence once per row for several references
    // (Compiled::sequenceStatement): the connection forgets that statement's rows before each run.
    qint64 sequenceStatement = 0;
    QString savepoint;    // Savepoint, RollbackTo: the name as Oracle keeps it (unquoted: upper case)
    QString sequenceName; // CreateSequence: "SCHEMA.NAME", upper case
    qint64 sequenceStart = 1;
    qint64 sequenceIncrement = 1;
};

// Rewrites statements written for Oracle into SQLite's dialect, with Oracle's semantics and
// Oracle's strictness: queries and DML are parsed and checked (names, types, grouping) and
// written with the functions the embedded database registers; data definition gets its names
// rewritten (ERP schema names flattened, "MERVA_FIS.MDFE" -> MERVA_FIS__MDFE, unquoted identifiers
// upper case); anonymous blocks are split into their statements. Anything outside the supported
// forms raises DbError naming the statement. See docs/database.md.
class Translator
{
public:
    // Declared type of a column ("DATE", "INTEGER"...), empty when unknown. Used when the
    // columns of a table as a whole are not known (see setTableLookup).
    using ColumnTypeLookup = std::function<QString(const QString& table, const QString& column)>;
    // Columns of a table or view by its flat name; nullopt when unknown.
    using TableLookup = std::function<std::optional<std::vector<sql::CatalogColumn>>(const QString& flatName)>;
    // The type of the value bound to :NAME (upper case).
    using BindTypeLookup = std::function<SqlType(const QString& name)>;

    explicit Translator(ColumnTypeLookup columnType = {});
    // With the tables known, names and types are checked as Oracle checks them.
    void setTableLookup(TableLookup tables);

    TranslatedStatement translate(const QString& oracleSql) const;
    // Binds of known types convert as Oracle converts them (text into a NUMBER, a DATE...).
    TranslatedStatement translate(const QString& oracleSql, const BindTypeLookup& bindTypes) const;

    static bool isErpSchema(const QString& name);
    // "MERVA_FIS.MDFE" -> "MERVA_FIS__MDFE"
    static QString flatName(const QString& schema, const QString& object);

private:
    ColumnTypeLookup m_columnType;
    TableLookup m_tables;
};

} // namespace db
