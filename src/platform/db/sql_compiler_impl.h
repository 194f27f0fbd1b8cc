#pragma once

// Internal to the SQL compiler: shared by the query part (sql_compiler.cpp), the expression part
// (sql_expressions.cpp) and the functions (sql_functions.cpp).

#include "platform/db/sql_compiler.h"

#include <QHash>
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
using ExprKind = Expr::Kind;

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
    bool narrow = false;    // a number never wide (oracle_arithmetic.h): SQLite compares and orders it
    bool blankPadded = false; // text Oracle compares blank-padded: literals, USER, CHAR columns
    bool keyed = false;     // MIN/MAX over ORA_KEY: ORA_UNKEY goes around it once its window is written
    int depth = 0;          // how deeply its SQL nests calls and subqueries: the deeper operand of a
                            // function of ours goes first, where SQLite's parser holds it in less stack
    int itemStart = -1;     // a scalar subquery of one plain item: where the item's SQL is, so that a
    int itemLength = 0;     // function around the value goes around the item instead (wrap)
};

struct Context
{
    bool aggregates = false; // group functions allowed here
    bool windows = false;    // analytic functions allowed here
    bool sequences = false;  // NEXTVAL allowed here
    bool outerJoin = false;  // column(+) allowed here
};

// The references of one statement to one sequence.
struct SequenceUse
{
    int next = 0;    // NEXTVAL
    int current = 0; // CURRVAL
};

struct QueryOut
{
    QString sql;
    QStringList names;
    std::vector<SqlType> types;
    std::vector<QString> keys; // select items' structural forms
    std::vector<bool> narrow;  // by column, as Out::narrow
    std::vector<bool> padded;  // by column, as Out::blankPadded
    int itemStart = -1;        // a plain query of one item: where that item's SQL is in `sql`
    int itemLength = 0;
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
    // --- functions and routines (sql_functions.cpp) ---
    Out call(const Expr& e, Scope& scope, Context ctx);
    // Oracle's implicit conversions, for a value going where `target` is expected.
    Out toNumber(Out o);
    Out toText(Out o);
    Out toDate(Out o);
    Out convertTo(Out o, SqlType target);
    Out assignTo(Out o, SqlType target); // a value written into a column of that type
    Out writtenTo(Out o, const WriteTarget& target); // ... and held to the column's size
    QString orderItems(const std::vector<OrderItem>& items, Scope& scope, Context ctx);
    // Oracle's || over compiled pieces (text already): ORA_CONCAT, or ORA_CONCAT_CLOB.
    Out concatenationOf(const std::vector<Out>& pieces);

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

    // Statements that draw a sequence once per row for several references: the compiler is run
    // again with those sequences known (Compiled::sequenceStatement).
    const QHash<QString, SequenceUse>& sequenceUses() const { return m_sequenceUses; }
    void drawPerRow(const QSet<QString>& sequences, qint64 statement);
    qint64 sequenceStatement() const { return m_sequenceStatement; }

    // One level of nesting of the statement being compiled, for as long as it lives.
    class Nest
    {
    public:
        explicit Nest(Compiler& compiler);
        ~Nest() { --m_compiler.m_depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Compiler& m_compiler;
    };

private:
    // --- the cases of value() ---
    Out literal(const Expr& e) const;
    Out bindValue(const Expr& e) const;
    Out nameValue(const Expr& e, Scope& scope, Context ctx);
    Out sequenceValue(const QStringList& parts, const Name& written, Context ctx);
    Out unary(const Expr& e, Scope& scope, Context ctx);
    Out binary(const Expr& e, Scope& scope, Context ctx);
    struct Operation
    {
        Out left;
        Out right;
        SqlType type = SqlType::Unknown;
        QString function; // ORA_ADD, ORA_SUB, ORA_MUL, ORA_DIV
    };
    Operation typedOperation(Out l, const QString& op, Out r);
    Out arithmetic(Out l, const QString& op, Out r);
    Out arithmeticRun(std::vector<Out> operands, const QStringList& operators);
    Out concatenationPiece(Out x);
    void concatenationPieces(const Expr& e, Scope& scope, Context ctx, std::vector<Out>& pieces);
    Out caseValue(const Expr& e, Scope& scope, Context ctx);
    Out cast(const Expr& e, Scope& scope, Context ctx);
    Out scalarSubquery(const Expr& e, Scope& scope);
    Out row(const Expr& e, Scope& scope, Context ctx);
    // --- the cases of condition() ---
    Out logical(const Expr& e, Scope& scope, Context ctx);
    Out negation(const Expr& e, Scope& scope, Context ctx);
    Out compare(const Expr& e, Scope& scope, Context ctx);
    Out between(const Expr& e, Scope& scope, Context ctx);
    Out inList(const Expr& e, Scope& scope, Context ctx);
    Out inQuery(const Expr& e, Scope& scope, Context ctx);
    Out like(const Expr& e, Scope& scope, Context ctx);
    Out isNull(const Expr& e, Scope& scope, Context ctx);
    Out exists(const Expr& e, Scope& scope);
    struct Pair;
    Pair harmonize(Out l, Out r, ExprKind kind);
    // --- the cases of call() ---
    Out routineCall(const Expr& e, std::vector<Out> args);
    Out builtinCall(const Expr& e, const QString& fn, std::vector<Out> args, Scope& scope, Context ctx);
    void windowClause(const Expr& e, Out& result, Scope& scope, Context ctx);

    // A query compiled for a place that may need it twice (IN (subquery) compiles it once more
    // when the values must convert): kept by the query and the conversion wanted.
    QueryOut queryOnce(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted);

    struct SelectParts;
    QueryOut select(const Select& s, const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted);
    void selectSources(const Select& s, Scope& scope, QueryOut& out, SelectParts& parts);
    void selectItems(const Select& s, const Query& q, Scope& scope, Scope* parent,
                     const std::vector<WriteTarget>& wanted, QueryOut& out, SelectParts& parts);
    void checkGrouping(const Select& s, const SelectParts& parts, const Out& x) const;
    void selectOrder(const Select& s, const Query& q, Scope& scope, QueryOut& out, SelectParts& parts);
    QString selectText(const Select& s, const Query& q, Scope& scope, const SelectParts& parts);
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
    int m_depth = 0;
    bool m_inCompound = false; // compiling a term of UNION, INTERSECT or MINUS
    QHash<QString, SequenceUse> m_sequenceUses;
    QSet<QString> m_perRow; // sequences drawn once per row (ORA_SEQ_ROW)
    qint64 m_sequenceStatement = 0;
    int m_sequenceReference = 0;
    QHash<QPair<const Query*, QString>, QueryOut> m_queries;
};

// The text of an operand, in parentheses when it binds more loosely than `allowed`.
inline QString operand(const Out& o, int allowed)
{
    return o.precedence > allowed ? QLatin1Char('(') + o.sql + QLatin1Char(')') : o.sql;
}

// Splits a condition at its top-level ANDs.
void conjuncts(const Expr& e, std::vector<const Expr*>& out);
bool isPlainIdentifier(const QString& name);

// --- helpers of the expression and function parts ---

inline Out atom(QString sql, SqlType type, QString key, bool narrow = false)
{
    Out o;
    o.sql = std::move(sql);
    o.type = type;
    o.key = std::move(key);
    o.narrow = narrow;
    return o;
}

// The flags of `from` carried into an expression that holds it.
inline void absorb(Out& into, const Out& from)
{
    into.ungrouped |= from.ungrouped;
    into.aggregate = into.aggregate || from.aggregate;
}

// A call of a registered function: an atom whose flags are its arguments'.
Out callOf(const QString& function, const std::vector<Out>& args, SqlType type);

// The depth of parentheses of a SQLite text (outside literals).
int parenthesisDepth(const QString& sql);
// Whether `a` nests calls or subqueries deeper than `b` does, enough for SQLite's parser to need
// less stack when `a` is read first.
bool deeper(const Out& a, const Out& b);

// A function of one value that keeps NULL NULL (a conversion, ORA_KEY): around a scalar subquery
// it goes around the subquery's item, which SQLite's parser holds in no more stack.
Out wrap(const QString& function, Out o, SqlType type);

// The type of a choice between values of types a and b (CASE, COALESCE).
SqlType resultOfSame(SqlType a, SqlType b);
// Whether two known types belong to groups Oracle never mixes without a conversion.
bool clash(SqlType a, SqlType b);

} // namespace db::sql
