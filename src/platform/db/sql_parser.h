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

// Levels of nesting: a subquery (as a value, in a condition or in FROM), a function call, CASE,
// CAST, a value or condition in parentheses, NOT and a sign, and what stands after an arithmetic
// operator, ||, AND or OR (the embedded database computes those with calls of its own, and its
// parser holds what stands before them while it reads what follows).
//
// SQLite's parser holds a fixed stack of 100 entries, and a level takes from three entries (a call
// nested in a call's first argument) to nine (an IN subquery whose condition nests further). Every
// statement nested up to kGuaranteedNesting levels runs, whatever its shape; deeper ones run as far
// as SQLite's parser holds them (30 calls in first arguments, 15 derived tables...), and beyond
// that SQLite refuses them (ORA-03001) before anything runs (docs/database.md).
constexpr int kGuaranteedNesting = 10;
// Deeper than this the parser refuses a statement itself before its recursion goes further
// (raiseTooDeep): no shape runs on SQLite so deep but negations in a row.
constexpr int kMaxNesting = 40;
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
