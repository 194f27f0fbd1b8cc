#pragma once

#include <QString>
#include <functional>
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
        SetRole, // accepted and ignored: the embedded database has no roles
        CreateSequence,
        Nothing, // empty or comment-only text: succeeds without doing anything
    };
    Kind kind = Kind::Nothing;
    QString sql; // SQLite text for Select and Exec
    std::vector<TranslatedStatement> parts;
    QString sequenceName; // CreateSequence: "SCHEMA.NAME", upper case
    qint64 sequenceStart = 1;
    qint64 sequenceIncrement = 1;
};

// Rewrites statements written for Oracle into SQLite's dialect: ERP schema names flattened
// ("MERVA_FIS.MDFE" -> MERVA_FIS__MDFE), unquoted identifiers upper case (as Oracle reports
// them), package routines and sequences routed to the emulated ones, SYSDATE/USER/... as
// functions, '' as NULL, || as a NULL-tolerant concatenation, ROWNUM limits, Oracle's NULL
// ordering, DELETE without FROM, FETCH FIRST, and anonymous blocks split into their statements.
// Anything outside that list raises DbError naming the statement.
class Translator
{
public:
    // Declared type of a column ("DATE", "INTEGER"...), empty when unknown. Lets text bound to a
    // DATE or NUMBER column be converted as Oracle does under the session's NLS settings.
    using ColumnTypeLookup = std::function<QString(const QString& table, const QString& column)>;

    explicit Translator(ColumnTypeLookup columnType = {});

    TranslatedStatement translate(const QString& oracleSql) const;

    static bool isErpSchema(const QString& name);
    // "MERVA_FIS.MDFE" -> "MERVA_FIS__MDFE"
    static QString flatName(const QString& schema, const QString& object);

private:
    ColumnTypeLookup m_columnType;
};

} // namespace db
