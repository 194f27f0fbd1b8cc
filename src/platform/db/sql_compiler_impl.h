#pragma once

// Internal to the SQL compiler: shared by the query part (sql_compiler.cpp) and the expression
// part (sql_expressions.cpp).

#include "platform/db/sql_compiler.h"

#include <QSet>
#include <QString>
#include <vector>

namespace db::sql {

// One FROM item as names see it.
struct Source
{
    QString alias;      // exact alias, empty when none
    QString flat;       // flat table name ("MERVA_FIS__MDFE"); empty for a derived table
    QString link;       // the database link the table is reached through; empty: this database
    Name written;       // the table name as written (unqualified references may use it)
    QString sqlName;    // how columns are qualified in the output: alias or flat name
    bool known = false; // columns known
    bool isTable = false;
    std::vector<CatalogColumn> columns;
    int index = 0;
};

// The registry name of a routine written as `written` and resolved to `parts`: routines reached
// through a database link are registered as "NAME@LINK".
QString routineName(const QStringList& parts, const Name& written);

struct Scope
{
    Scope* parent = nullptr;
    int depth = 0;
    std::vector<Source> sources;
    QSet<QString> groupKeys;
    QStringList usingColumns;
};

// A compiled expression: its SQLite text and what the checks need to know of it.
struct Out
{
    QString sql;
    SqlType type = SqlType::Unknown;
    QString key;       // structural form: GROUP BY matching
    int precedence = 0; // 0 atom, 1 unary, 2 * /, 3 + -, 4 comparison, 5 NOT, 6 AND, 7 OR
    quint64 ungrouped = 0; // scope depths whose columns appear outside aggregates and group keys
    bool aggregate = false; // holds an aggregate of its own query
    bool literal = false;   // a literal: converted while translating
    QString literalText;    // its value (strings unquoted)
    QString columnName;     // for a column reference: its name (the default output name)
    bool loose = false;     // of unknown type only for want of information (a NULL bind, a column of a
                            // table not known): compared as SQLite compares, not at run time
};

struct Context
{
    bool aggregates = false; // group functions allowed here
    bool windows = false;    // analytic functions allowed here
    bool sequences = false;  // NEXTVAL allowed here
    bool outerJoin = false;  // column(+) allowed here
};

struct QueryOut
{
    QString sql;
    QStringList names;
    std::vector<SqlType> types;
    std::vector<QString> keys; // select items' structural forms
    bool namesKnown = true;
    quint64 outerUngrouped = 0;
    bool needsWrapping = false; // ORDER BY or LIMIT: cannot stand as a bare compound term
};

class Compiler
{
public:
    Compiler(const Catalog& catalog, const QString& statement) : m_catalog(catalog), m_statement(statement) {}

    Compiled statement(const Statement& s);
    QueryOut query(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted = {});

    // --- expressions (sql_expressions.cpp) ---
    Out expr(const Expr& e, Scope& scope, Context ctx);
    Out value(const Expr& e, Scope& scope, Context ctx); // expr without the GROUP BY matching
    Out condition(const Expr& e, Scope& scope, Context ctx);
    // Oracle's implicit conversions, for a value going where `target` is expected.
    Out toNumber(Out o);
    Out toText(Out o);
    Out toDate(Out o);
    Out convertTo(Out o, SqlType target);
    Out assignTo(Out o, SqlType target); // a value written into a column of that type
    Out writtenTo(Out o, const WriteTarget& target); // ... and held to the column's size
    QString orderItems(const std::vector<OrderItem>& items, Scope& scope, Context ctx);

    [[noreturn]] void fail(const QString& message) const;
    [[noreturn]] void unsupported(const QString& what) const;
    [[noreturn]] void inconsistent(SqlType expected, SqlType got) const;
    void refuseOrdering(const Query& q) const;

    // --- names (sql_compiler.cpp) ---
    // A column reference; false when the name is not a column of any visible source.
    bool resolveColumn(const Name& name, Scope& scope, Out& out, int* sourceIndex = nullptr);
    const QString& statementText() const { return m_statement; }
    // A call of `entry` was written: a routine that writes makes the statement a writer.
    void noteCall(bool writes) { m_callsWriter = m_callsWriter || writes; }
    bool callsWriter() const { return m_callsWriter; }
    const Catalog& catalog() const { return m_catalog; }
    int nextTableNumber() { return ++m_tables; }

private:
    struct SelectParts;
    QueryOut select(const Select& s, const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted);
    QueryOut compound(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted);
    QString fromClause(const Select& s, Scope& scope, std::vector<const Expr*>& conditions);
    QString tableRef(const TableRef& t, Scope& scope);
    Source tableSource(const Name& name, const QString& alias, QString& sql);
    // The table as SQLite names it: its flat name, prefixed by the link's attached database.
    static QString tableSql(const Source& src);
    QString outerJoins(const Select& s, Scope& scope, std::vector<const Expr*>& conditions);
    Compiled insert(const Statement& s);
    Compiled update(const Statement& s);
    Compiled remove(const Statement& s);

    const Catalog& m_catalog;
    QString m_statement;
    int m_tables = 0;
    bool m_callsWriter = false;
};

// The text of an operand, in parentheses when it binds more loosely than `allowed`.
inline QString operand(const Out& o, int allowed)
{
    return o.precedence > allowed ? QLatin1Char('(') + o.sql + QLatin1Char(')') : o.sql;
}

// Splits a condition at its top-level ANDs.
void conjuncts(const Expr& e, std::vector<const Expr*>& out);
bool isPlainIdentifier(const QString& name);

} // namespace db::sql
