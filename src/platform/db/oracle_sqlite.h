#pragma once

// Internal to the Oracle function library: reading SQLite's arguments and writing its results with
// Oracle's rules (empty text is NULL, text converts under the session's NLS settings, a text of
// exactly the storage shape of a date is a date unless a function marked it as text).

#include "platform/db/oracle_arithmetic.h"
#include "platform/db/oracle_format.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/session_context.h"

#include <QByteArray>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace db::sqlfn {

using Number = ora::NumberValue;

constexpr unsigned kTextSubtype = 'T';
#ifdef SQLITE_RESULT_SUBTYPE
constexpr int kResultSubtype = SQLITE_RESULT_SUBTYPE;
#else
constexpr int kResultSubtype = 0;
#endif
constexpr const char* kInvalidNumber = "ORA-01722: invalid number";
// What a VARCHAR2 value holds in SQL: text functions and || give no more.
constexpr std::size_t kMaxVarchar2Bytes = 4000;

[[noreturn]] inline void raise(const char* message)
{
    throw OracleError(message);
}

// A function body reports Oracle errors by throwing; nothing may unwind into SQLite.
template <void (*Body)(sqlite3_context*, int, sqlite3_value**)>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        Body(ctx, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

const NlsSettings& nlsOf(sqlite3_context* ctx);
bool isNull(sqlite3_value* v);
bool isNumeric(sqlite3_value* v); // INTEGER, REAL or a wide number
bool isWide(sqlite3_value* v);
std::optional<Number> wideArg(sqlite3_value* v);
std::string_view rawText(sqlite3_value* v);
void appendDouble(std::string& out, double value, const NlsSettings& nls);
void appendValueText(std::string& out, sqlite3_value* v, const NlsSettings& nls);
// The text Oracle sees where a function expects text; nullopt for NULL and ''. Numbers are
// written into `buffer`, which must outlive the view.
std::optional<std::string_view> textArg(sqlite3_value* v, const NlsSettings& nls, std::string& buffer);
ora::Decimal decimalOf(const Number& n);
Number numberFromDecimal(const ora::Decimal& d);
// Implicit conversion to NUMBER: text under the NLS decimal separator, else ORA-01722.
std::optional<Number> numberArg(sqlite3_value* v, const NlsSettings& nls);
std::optional<qint64> integerArg(sqlite3_value* v, const NlsSettings& nls);
// A date where the function decides between date and number by the argument.
std::optional<ora::DateTime> dateByShape(sqlite3_value* v);
std::string_view nlsDateMask(const NlsSettings& nls);
// Implicit conversion to DATE of a value of unknown type: the storage shape, or NLS text.
std::optional<ora::DateTime> dateArg(sqlite3_value* v, const NlsSettings& nls);
std::string& scratch();
void resultText(sqlite3_context* ctx, std::string_view text);
void resultValue(sqlite3_context* ctx, sqlite3_value* v);
void resultNumber(sqlite3_context* ctx, const Number& n);
void resultDecimal(sqlite3_context* ctx, const ora::Decimal& d);
void resultDate(sqlite3_context* ctx, const ora::DateTime& d);
bool isContinuation(char c);
qint64 characterCount(std::string_view s);
std::size_t skipCharacters(std::string_view s, std::size_t from, qint64 characters);
std::size_t characterLength(std::string_view s, std::size_t at);
bool isAscii(std::string_view s);
using ora::utf8View;

// The operators and aggregates of oracle_operators.cpp.
void registerOracleOperators(sqlite3* handle, SessionContext* session);

} // namespace db::sqlfn
