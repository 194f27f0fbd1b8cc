#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The statements written for Oracle, parsed: what the translator checks and rewrites for SQLite.
// Names keep how they were written (quoted or not); the compiler resolves them.

namespace db::sql {

struct Query;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using QueryPtr = std::unique_ptr<Query>;

// A dotted name as written: each part upper case unless it was quoted.
struct Name
{
    QStringList parts;
    std::vector<bool> quoted;
    QString link; // "name@LINK": an object of the database behind that link, upper case

    bool empty() const { return parts.isEmpty(); }
    int size() const { return int(parts.size()); }
    QString joined() const { return parts.join(QLatin1Char('.')); }
    bool isWord(const char* word) const { return size() == 1 && !quoted[0] && parts[0] == QLatin1String(word); }
};

struct OrderItem
{
    ExprPtr expr;
    bool descending = false;
    int nulls = 0; // 0 as Oracle's default for the direction, 1 NULLS FIRST, 2 NULLS LAST
};

struct Window
{
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    QString frame; // ROWS/RANGE clause as written (upper case), passed on
};

struct Expr
{
    enum class Kind {
        Number,     // text: the literal
        String,     // text: the content, quotes removed and '' undoubled
        Null,
        DateLiteral, // DATE 'YYYY-MM-DD' or TIMESTAMP '...'; text: the content
        Bind,        // text: the name, upper case, without ':'
        Name,        // a column, pseudo-column, session value, sequence or routine without arguments
        Call,        // name(args) [WITHIN GROUP (...)] [OVER (...)]
        Unary,       // text: "-" "+"
        Binary,      // args: two or more operands; operators: "+" "-" "||" (or "*" "/") between them,
                     // applied left to right
        Compare,     // text: "=" "<>" "<" ">" "<=" ">="; args: left, right (right may be a subquery)
        And,         // args: two or more conditions
        Or,          // args: two or more conditions
        Not,
        Between,     // args: value, low, high; negated
        InList,      // args: value, items...; negated
        InQuery,     // args: value; query; negated
        Like,        // args: value, pattern[, escape]; negated
        IsNull,      // args: value; negated
        Exists,      // query
        Case,        // args: [operand,] when, then, when, then..., [else]; hasOperand, hasElse
        Cast,        // args: value; text: the target type as written, upper case
        Subquery,    // a scalar subquery
        Row,         // (a, b, ...): args
        Star,        // * inside COUNT(*)
    };
    Kind kind;
    QString text;
    QStringList operators; // Binary
    Name name;
    std::vector<ExprPtr> args;
    QueryPtr query;
    bool negated = false;
    bool distinct = false;     // aggregate DISTINCT
    bool outerJoin = false;    // column(+)
    bool hasOperand = false;   // CASE x WHEN ...
    bool hasElse = false;
    bool hasParens = false;    // a call written with parentheses
    std::unique_ptr<Window> over;
    std::vector<OrderItem> withinGroup;
    bool hasWithinGroup = false;
    QString sourceText; // as written, for the default column name
};

struct SelectItem
{
    ExprPtr expr;   // null for a star
    Name star;      // qualifier of T.* (empty for a bare *)
    bool isStar = false;
    QString alias;
    bool aliasQuoted = false;
};

struct TableRef
{
    enum class Kind { Table, Subquery, Join };
    Kind kind = Kind::Table;
    Name name;     // Table
    QueryPtr query; // Subquery
    QString alias;
    bool aliasQuoted = false;
    // Join
    enum class JoinType { Inner, Left, Right, Full, Cross };
    JoinType joinType = JoinType::Inner;
    std::unique_ptr<TableRef> left;
    std::unique_ptr<TableRef> right;
    ExprPtr on;
    QStringList usingColumns;
};
using TableRefPtr = std::unique_ptr<TableRef>;

struct Select
{
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from; // comma separated
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

// A query: one SELECT, or several combined by set operators, with its ordering and limit.
struct Query
{
    enum class SetOp { None, Union, UnionAll, Intersect, Minus };
    std::unique_ptr<Select> select; // a plain query
    // A compound query: terms[0] op[0] terms[1] op[1] terms[2] ...
    std::vector<QueryPtr> terms;
    std::vector<SetOp> ops;
    std::vector<OrderItem> orderBy;
    ExprPtr fetchFirst; // FETCH FIRST n ROWS ONLY
};

struct Assignment
{
    Name column;
    ExprPtr value;
};

struct Statement
{
    enum class Kind { Query, Insert, Update, Delete };
    Kind kind = Kind::Query;
    QueryPtr query; // Query; Insert ... SELECT
    Name table;     // Insert, Update, Delete
    QString alias;
    std::vector<Name> columns;                // Insert
    std::vector<std::vector<ExprPtr>> values; // Insert ... VALUES (one row)
    std::vector<Assignment> assignments;      // Update
    ExprPtr where;                            // Update, Delete
};

} // namespace db::sql
