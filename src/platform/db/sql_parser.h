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

// How deeply a statement may nest (parentheses, subqueries, function calls, joins, NOT and signs
// in a row); the parser and the compiler refuse deeper ones with raiseTooDeep.
constexpr int kMaxNesting = 100;
// Oracle's limit on the values of one IN list (ORA-01795).
constexpr size_t kMaxInListValues = 1000;

[[noreturn]] void raiseUnsupported(const QString& construct, const QString& statement);
[[noreturn]] void raiseOracle(const QString& message, const QString& statement);
[[noreturn]] void raiseTooDeep(const QString& statement);

} // namespace db::sql
