#pragma once

#include "platform/db/sql_ast.h"

#include <QString>

namespace db::sql {

// Parses one SELECT, INSERT, UPDATE or DELETE written for Oracle. Syntax Oracle refuses raises
// DbError with Oracle's code (ORA-00933, ORA-00936, ORA-00907...), constructs the embedded database
// does not carry raise it naming the construct; both name the statement.
Statement parseStatement(const QString& sql, const QString& statement);

// A query on its own (the body of CREATE VIEW ... AS).
QueryPtr parseQuery(const QString& sql, const QString& statement);

// A routine called as a statement of an anonymous block: NAME or NAME(args).
ExprPtr parseCall(const QString& sql, const QString& statement);

// Oracle's reserved words: never an unquoted identifier.
bool isOracleReserved(const QString& upperWord);
// Those and the keywords that follow a table or an expression: never taken as an alias.
bool isReservedWord(const QString& upperWord);

// How deeply a statement may nest (subqueries, function calls, CASE, conditions and values in
// parentheses, NOT and signs in a row); the parser refuses deeper ones with raiseTooDeep before
// SQLite sees them. SQLite's parser holds a fixed stack of 100 entries, and the costliest level
// (a sum in parentheses inside a product) takes five: every statement within this limit runs,
// whatever its shape (docs/database.md).
constexpr int kMaxNesting = 20;
// Parentheses that only enclose others ("((x))") and joins nest nothing for SQLite; they are
// limited all the same, for this parser's and the compiler's own stack (SQLite joins 64 tables).
constexpr int kMaxGroupingParentheses = 255;
constexpr int kMaxJoinedTables = 64;

// The deepest nesting of a statement, as counted against kMaxNesting (0 for a statement without
// any). Raises as parseStatement does.
int nestingDepth(const QString& sql);
// Oracle's limit on the values of one IN list (ORA-01795).
constexpr size_t kMaxInListValues = 1000;

[[noreturn]] void raiseUnsupported(const QString& construct, const QString& statement);
[[noreturn]] void raiseOracle(const QString& message, const QString& statement);
[[noreturn]] void raiseTooDeep(const QString& statement);

} // namespace db::sql
