#include "platform/db/oracle_functions.h"

#include "platform/db/oracle_format.h"
#include "platform/db/oracle_sqlite.h"
#include "platform/db/session_context.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <string>
#include <string_view>

// Conventions of every function below:
// - Empty text is NULL, in the arguments and in the results.
// - Numbers are returned as INTEGER when the exact result is a whole number within 64 bits and
//   as REAL otherwise, whatever the input type (ROUND(2.5) is 3, ROUND(2.675, 2) is 2.68).
// - Text that has exactly the storage shape of a date ("YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD") is a
//   date, except text that one of these functions returned: those carry a subtype that marks
//   them as VARCHAR2, so that TO_CHAR(d, 'YYYY-MM-DD') || 'T' stays text. The mark does not
//   survive a table or a materialised subquery.
// - Text functions count characters (UTF-8 code points), as Oracle does in AL32UTF8. They take
//   a REAL argument as Oracle's implicit number -> text conversion would write it (0.5 -> ",5")
//   but a date-shaped text as it is.
// - Oracle errors are raised with their ORA- message.

namespace db {

namespace sqlfn {

using ora::DateTime;
using ora::Decimal;

const NlsSettings& nlsOf(sqlite3_context* ctx)
{
    static const NlsSettings defaults;
    const auto* session = static_cast<const SessionContext*>(sqlite3_user_data(ctx));
    return session ? session->nls : defaults;
}

bool isNull(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return true;
    return (type == SQLITE_TEXT || type == SQLITE_BLOB) && sqlite3_value_bytes(v) == 0;
}

bool isNumeric(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT || (type == SQLITE_BLOB && isWide(v));
}

bool isWide(sqlite3_value* v)
{
    return ora::isWideBlob(sqlite3_value_blob(v), sqlite3_value_bytes(v));
}

std::optional<Number> wideArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        return std::nullopt;
    const auto d = ora::decodeWideBlob(sqlite3_value_blob(v), sqlite3_value_bytes(v));
    if (!d)
        return std::nullopt;
    Number n;
    n.isWide = true;
    n.wide = *d;
    return n;
}

std::string_view rawText(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {text ? text : "", std::size_t(sqlite3_value_bytes(v))};
}

void appendDouble(std::string& out, double value, const NlsSettings& nls)
{
    if (std::isfinite(value))
        ora::appendNumberText(out, Decimal::fromDouble(value), ora::utf8Of(nls.decimalSeparator));
    else
        out += std::isnan(value) ? "Nan" : value > 0 ? "Inf" : "-Inf";
}

void appendValueText(std::string& out, sqlite3_value* v, const NlsSettings& nls)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER: {
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_int64(v)).ptr);
        break;
    }
    case SQLITE_FLOAT:
        appendDouble(out, sqlite3_value_double(v), nls);
        break;
    case SQLITE_BLOB:
        if (const auto wide = wideArg(v)) {
            ora::appendNumberText(out, wide->wide, ora::utf8Of(nls.decimalSeparator));
            break;
        }
        out += rawText(v);
        break;
    default:
        out += rawText(v);
        break;
    }
}

// The text Oracle sees where a function expects text; nullopt for NULL and ''. Numbers are
// written into `buffer`, which must outlive the view.
std::optional<std::string_view> textArg(sqlite3_value* v, const NlsSettings& nls, std::string& buffer)
{
    if (isNull(v))
        return std::nullopt;
    if (!isNumeric(v))
        return rawText(v);
    buffer.clear();
    appendValueText(buffer, v, nls);
    return std::string_view(buffer);
}

Decimal decimalOf(const Number& n)
{
    return ora::decimalFor(n);
}

Number numberFromDecimal(const Decimal& d)
{
    return ora::canonical(d);
}

// Implicit conversion to NUMBER: text under the NLS decimal separator, else ORA-01722.
std::optional<Number> numberArg(sqlite3_value* v, const NlsSettings& nls)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return Number::ofInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return Number::ofReal(sqlite3_value_double(v));
    case SQLITE_BLOB:
        if (auto wide = wideArg(v))
            return wide;
        break;
    default:
        break;
    }
    const std::string_view text = rawText(v);
    if (text.empty())
        return std::nullopt;
    const auto parsed = ora::parseNumber(text, ora::utf8Of(nls.decimalSeparator));
    if (!parsed)
        raise(kInvalidNumber);
    return numberFromDecimal(*parsed);
}

// A count or position: Oracle truncates a fractional one.
std::optional<qint64> integerArg(sqlite3_value* v, const NlsSettings& nls)
{
    const auto number = numberArg(v, nls);
    if (!number)
        return std::nullopt;
    if (number->isInteger)
        return number->integer;
    const double value = number->toDouble();
    if (std::isnan(value))
        raise(kInvalidNumber);
    return qint64(std::clamp(std::trunc(value), -9.0e18, 9.0e18));
}

// A date where the function decides between date and number by the argument.
std::optional<DateTime> dateByShape(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_subtype(v) == kTextSubtype)
        return std::nullopt;
    return ora::parseStorage(rawText(v));
}

std::string_view nlsDateMask(const NlsSettings& nls)
{
    thread_local QString format;
    thread_local QByteArray utf8;
    if (format != nls.dateFormat) {
        format = nls.dateFormat;
        utf8 = format.toUtf8();
    }
    return {utf8.constData(), std::size_t(utf8.size())};
}

std::optional<DateTime> dateArg(sqlite3_value* v, const NlsSettings& nls)
{
    if (isNull(v))
        return std::nullopt;
    if (isNumeric(v))
        raise("ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
    if (const auto date = dateByShape(v))
        return date;
    return ora::toDate(rawText(v), nlsDateMask(nls));
}

// Reused between calls so that building a result allocates nothing once warm.
std::string& scratch()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

void resultText(sqlite3_context* ctx, std::string_view text)
{
    if (text.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_result_subtype(ctx, kTextSubtype);
}

void resultArgument(sqlite3_context* ctx, sqlite3_value* v)
{
    if (isNull(v))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v);
}

void resultNumber(sqlite3_context* ctx, const Number& n)
{
    if (n.isInteger) {
        sqlite3_result_int64(ctx, n.integer);
    } else if (n.isWide) {
        std::string& key = scratch();
        ora::appendOrderKey(key, n.wide);
        sqlite3_result_blob(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_result_double(ctx, n.real);
    }
}

void resultDecimal(sqlite3_context* ctx, const Decimal& d)
{
    resultNumber(ctx, numberFromDecimal(d));
}

void resultDate(sqlite3_context* ctx, const DateTime& d)
{
    std::string& out = scratch();
    ora::appendStorage(out, d);
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

qint64 characterCount(std::string_view s)
{
    qint64 count = 0;
    for (const char c : s)
        count += isContinuation(c) ? 0 : 1;
    return count;
}

// Byte offset after skipping `characters` characters from `from`; s.size() when the text ends.
std::size_t skipCharacters(std::string_view s, std::size_t from, qint64 characters)
{
    std::size_t p = from;
    while (characters > 0 && p < s.size()) {
        ++p;
        while (p < s.size() && isContinuation(s[p]))
            ++p;
        --characters;
    }
    return p;
}

std::size_t characterLength(std::string_view s, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < s.size() && isContinuation(s[end]))
        ++end;
    return end - at;
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace sqlfn

namespace {

using namespace sqlfn;
using ora::DateTime;
using ora::Decimal;

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultArgument(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    resultArgument(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

// Oracle compares DECODE's and GREATEST's arguments in the type of the first one: numbers
// numerically (text converted, ORA-01722 when it cannot be), anything else as text.
int compareNumbers(const Number& a, const Number& b)
{
    return ora::compare(a, b);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3)
        raise("ORA-00938: not enough arguments for function");
    const NlsSettings& nls = nlsOf(ctx);
    sqlite3_value* expr = argv[0];
    const bool exprNull = isNull(expr);
    const bool numeric = isNumeric(argv[1]) || (isNull(argv[1]) && isNumeric(expr));
    std::optional<Number> exprNumber;
    std::string exprBuffer;
    std::optional<std::string_view> exprText;
    if (!exprNull) {
        if (numeric)
            exprNumber = numberArg(expr, nls);
        else
            exprText = textArg(expr, nls, exprBuffer);
    }
    std::string searchBuffer;
    for (int i = 1; i + 1 < argc; i += 2) {
        sqlite3_value* search = argv[i];
        bool match;
        if (isNull(search))
            match = exprNull; // DECODE, unlike "=", matches NULL with NULL
        else if (exprNull)
            match = false;
        else if (numeric)
            match = compareNumbers(*exprNumber, *numberArg(search, nls)) == 0;
        else
            match = *exprText == *textArg(search, nls, searchBuffer);
        if (match) {
            resultArgument(ctx, argv[i + 1]);
            return;
        }
    }
    if (argc % 2 == 0)
        resultArgument(ctx, argv[argc - 1]);
    else
        sqlite3_result_null(ctx);
}

template <int Sign> void fnGreatestLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 1)
        raise("ORA-00938: not enough arguments for function");
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    const NlsSettings& nls = nlsOf(ctx);
    if (isNumeric(argv[0])) {
        Number best = *numberArg(argv[0], nls);
        for (int i = 1; i < argc; ++i) {
            const Number n = *numberArg(argv[i], nls);
            if (compareNumbers(n, best) * Sign > 0)
                best = n;
        }
        resultNumber(ctx, best);
        return;
    }
    std::string bestBuffer, buffer;
    int bestIndex = 0;
    std::string_view best = *textArg(argv[0], nls, bestBuffer);
    for (int i = 1; i < argc; ++i) {
        const std::string_view text = *textArg(argv[i], nls, buffer);
        if (text.compare(best) * Sign > 0) {
            bestBuffer.assign(text);
            best = bestBuffer;
            bestIndex = i;
        }
    }
    if (isNumeric(argv[bestIndex]))
        resultText(ctx, best);
    else
        sqlite3_result_value(ctx, argv[bestIndex]); // a date stays a date
}

// The units TRUNC and ROUND take a date to, by the format models Oracle gives them.
enum class DateUnit { Century, Year, IsoYear, Quarter, Month, WeekOfYear, IsoWeek, WeekOfMonth, Day, WeekDay, Hour, Minute };

DateUnit dateUnit(sqlite3_value* format)
{
    struct Model
    {
        std::string_view name;
        DateUnit unit;
    };
    static constexpr Model kModels[] = {
        {"CC", DateUnit::Century},    {"SCC", DateUnit::Century},    {"SYYYY", DateUnit::Year},
        {"YYYY", DateUnit::Year},     {"YEAR", DateUnit::Year},      {"SYEAR", DateUnit::Year},
        {"YYY", DateUnit::Year},      {"YY", DateUnit::Year},        {"Y", DateUnit::Year},
        {"IYYY", DateUnit::IsoYear},  {"IY", DateUnit::IsoYear},     {"I", DateUnit::IsoYear},
        {"Q", DateUnit::Quarter},     {"MONTH", DateUnit::Month},    {"MON", DateUnit::Month},
        {"MM", DateUnit::Month},      {"RM", DateUnit::Month},       {"WW", DateUnit::WeekOfYear},
        {"IW", DateUnit::IsoWeek},    {"W", DateUnit::WeekOfMonth},  {"DDD", DateUnit::Day},
        {"DD", DateUnit::Day},        {"J", DateUnit::Day},          {"DAY", DateUnit::WeekDay},
        {"DY", DateUnit::WeekDay},    {"D", DateUnit::WeekDay},      {"HH", DateUnit::Hour},
        {"HH12", DateUnit::Hour},     {"HH24", DateUnit::Hour},      {"MI", DateUnit::Minute},
    };
    char upper[8] = {};
    const std::string_view text = rawText(format);
    if (text.size() >= sizeof upper)
        raise("ORA-01821: date format not recognized");
    for (std::size_t i = 0; i < text.size(); ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    const std::string_view name(upper, text.size());
    for (const Model& m : kModels)
        if (m.name == name)
            return m.unit;
    raise("ORA-01821: date format not recognized");
}

QDate dateOf(const DateTime& d)
{
    return QDate(d.year, d.month, d.day);
}

DateTime midnightOf(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        raise("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    DateTime d;
    d.year = date.year();
    d.month = date.month();
    d.day = date.day();
    return d;
}

// The Monday that starts ISO week 1 of `year` (the week that holds 4 January).
QDate isoYearStart(int year)
{
    const QDate fourth(year, 1, 4);
    return fourth.addDays(1 - fourth.dayOfWeek());
}

// The first day of the week, month, year... that holds `d`; `next` the first day of the one after.
struct Span
{
    QDate first;
    QDate next;
};

Span spanOf(const DateTime& d, DateUnit unit, int firstDayOfWeek)
{
    const QDate date = dateOf(d);
    switch (unit) {
    case DateUnit::Century: {
        const int first = (d.year - 1) / 100 * 100 + 1;
        return {QDate(first, 1, 1), QDate(first + 100, 1, 1)};
    }
    case DateUnit::Year:
        return {QDate(d.year, 1, 1), QDate(d.year + 1, 1, 1)};
    case DateUnit::IsoYear: {
        int isoYear = d.year;
        date.weekNumber(&isoYear);
        return {isoYearStart(isoYear), isoYearStart(isoYear + 1)};
    }
    case DateUnit::Quarter: {
        const QDate first(d.year, (d.month - 1) / 3 * 3 + 1, 1);
        return {first, first.addMonths(3)};
    }
    case DateUnit::Month: {
        const QDate first(d.year, d.month, 1);
        return {first, first.addMonths(1)};
    }
    case DateUnit::WeekOfYear: {
        const QDate first = date.addDays(-((date.dayOfYear() - 1) % 7));
        return {first, std::min(first.addDays(7), QDate(d.year + 1, 1, 1))};
    }
    case DateUnit::IsoWeek: {
        const QDate first = date.addDays(1 - date.dayOfWeek());
        return {first, first.addDays(7)};
    }
    case DateUnit::WeekOfMonth: {
        const QDate first = date.addDays(-((d.day - 1) % 7));
        return {first, std::min(first.addDays(7), QDate(d.year, d.month, 1).addMonths(1))};
    }
    case DateUnit::WeekDay: {
        const QDate first = date.addDays(-((date.dayOfWeek() - firstDayOfWeek + 7) % 7));
        return {first, first.addDays(7)};
    }
    case DateUnit::Day:
    case DateUnit::Hour:
    case DateUnit::Minute:
        break;
    }
    return {date, date.addDays(1)};
}

DateTime truncateDate(DateTime d, DateUnit unit, int firstDayOfWeek)
{
    d.msec = 0;
    switch (unit) {
    case DateUnit::Minute:
        d.second = 0;
        return d;
    case DateUnit::Hour:
        d.minute = d.second = 0;
        return d;
    default:
        return midnightOf(spanOf(d, unit, firstDayOfWeek).first);
    }
}

// ROUND: the start of the unit that holds the date, or of the next one from its middle on (a year
// from 1 July, a month from the 16th, a quarter from the 16th of its second month, a century from
// its year 51, a day from noon, a week from half of it).
DateTime roundDate(const DateTime& d, DateUnit unit, int firstDayOfWeek)
{
    DateTime start = truncateDate(d, unit, firstDayOfWeek);
    bool up = false;
    switch (unit) {
    case DateUnit::Minute:
        up = d.second >= 30;
        break;
    case DateUnit::Hour:
        up = d.minute >= 30;
        break;
    case DateUnit::Day:
        up = d.hour >= 12;
        break;
    case DateUnit::Century:
        up = d.year - start.year >= 50;
        break;
    case DateUnit::Year:
        up = d.month >= 7;
        break;
    case DateUnit::IsoYear:
        // As the calendar year: from 1 July on, the start of the next one.
        return midnightOf(isoYearStart(d.month >= 7 ? d.year + 1 : d.year));
    case DateUnit::Quarter: {
        const int second = start.month + 1;
        up = d.month > second || (d.month == second && d.day >= 16);
        break;
    }
    case DateUnit::Month:
        up = d.day >= 16;
        break;
    case DateUnit::WeekOfYear:
    case DateUnit::IsoWeek:
    case DateUnit::WeekOfMonth:
    case DateUnit::WeekDay: {
        const qint64 halfDays = (dateOf(d).toJulianDay() - dateOf(start).toJulianDay()) * 2 + (d.hour >= 12 ? 1 : 0);
        up = halfDays >= 7;
        break;
    }
    }
    if (!up)
        return start;
    switch (unit) {
    case DateUnit::Minute:
    case DateUnit::Hour: {
        const QDateTime moment(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute, 0));
        const QDateTime later = moment.addSecs(unit == DateUnit::Hour ? 3600 : 60);
        DateTime r = midnightOf(later.date());
        r.hour = later.time().hour();
        r.minute = later.time().minute();
        return r;
    }
    default:
        return midnightOf(spanOf(d, unit, firstDayOfWeek).next);
    }
}

// TRUNC and ROUND take a date (with a format) or a number (with a count of decimals).
template <bool Round> void fnTruncRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    if (const auto date = dateByShape(argv[0])) {
        const DateUnit unit = argc > 1 ? dateUnit(argv[1]) : DateUnit::Day;
        resultDate(ctx, Round ? roundDate(*date, unit, nls.firstDayOfWeek)
                              : truncateDate(*date, unit, nls.firstDayOfWeek));
        return;
    }
    const Number number = *numberArg(argv[0], nls);
    const qint64 places = argc > 1 ? *integerArg(argv[1], nls) : 0;
    if (number.isInteger && places >= 0) {
        resultNumber(ctx, number);
        return;
    }
    if (!number.isInteger && !std::isfinite(number.real)) {
        resultNumber(ctx, number);
        return;
    }
    Decimal d = decimalOf(number);
    const int clamped = int(std::clamp<qint64>(places, -1000, 1000));
    if (Round)
        d.round(clamped);
    else
        d.truncate(clamped);
    resultDecimal(ctx, d);
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    const auto x = numberArg(argv[0], nls);
    const auto y = numberArg(argv[1], nls);
    if (!x || !y) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!y->isWide && y->toDouble() == 0) { // Oracle: MOD(x, 0) = x
        resultNumber(ctx, *x);
        return;
    }
    resultNumber(ctx, ora::modulo(*x, *y));
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (argc == 2) {
        // A number is read back from its text under the session's NLS, as Oracle converts it.
        std::string buffer, maskBuffer;
        const auto text = textArg(v, nlsOf(ctx), buffer);
        const auto mask = textArg(argv[1], nlsOf(ctx), maskBuffer);
        if (!text || !mask) {
            sqlite3_result_null(ctx);
            return;
        }
        if (const auto number = ora::parseNumberWithMask(*text, *mask, nlsOf(ctx)))
            resultNumber(ctx, numberFromDecimal(*number));
        else
            sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(v)) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto number = numberArg(v, nlsOf(ctx));
    if (number)
        resultNumber(ctx, *number);
    else
        sqlite3_result_null(ctx);
}

// CHR(n): the character whose code in the database's character set (UTF-8) is n, its bytes read
// as one number (CHR(50089) is 'é'); ASCII(text) the reverse for the first character.
void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto code = integerArg(argv[0], nlsOf(ctx));
    if (!code) {
        sqlite3_result_null(ctx);
        return;
    }
    if (*code < 0 || *code > 0xFFFFFFFFLL)
        raise("ORA-01426: numeric overflow");
    char bytes[4];
    int size = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char byte = char((*code >> shift) & 0xFF); byte != 0 || size > 0 || shift == 0)
            bytes[size++] = byte;
    sqlite3_result_text64(ctx, bytes, std::size_t(size), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_result_subtype(ctx, kTextSubtype);
}

void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string buffer;
    const auto text = textArg(argv[0], nlsOf(ctx), buffer);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 code = 0;
    for (const char c : text->substr(0, characterLength(*text, 0)))
        code = code << 8 | static_cast<unsigned char>(c);
    sqlite3_result_int64(ctx, code);
}

void fnLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string buffer;
    if (const auto text = textArg(argv[0], nlsOf(ctx), buffer))
        sqlite3_result_int64(ctx, characterCount(*text));
    else
        sqlite3_result_null(ctx);
}

// ORA_SIZE(value, maximum, column): a text written into a VARCHAR2(n) or CHAR(n) column. Longer
// than the column's characters is Oracle's ORA-12899, naming the column; otherwise the value.
// A CHAR(n) column (a fourth argument of 1) holds the value filled with blanks to n characters.
void fnSize(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string_view value(text, size_t(sqlite3_value_bytes(argv[0])));
        const qint64 actual = characterCount(value);
        const qint64 maximum = sqlite3_value_int64(argv[1]);
        if (actual > maximum)
            throw OracleError(QStringLiteral("ORA-12899: value too large for column %1 (actual: %2, maximum: %3)")
                                  .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2]))))
                                  .arg(actual)
                                  .arg(maximum));
        if (argc > 3 && sqlite3_value_int(argv[3]) == 1 && actual < maximum) {
            std::string& out = scratch();
            out.assign(value);
            out.append(std::size_t(maximum - actual), ' ');
            resultText(ctx, out);
            return;
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string buffer;
    const auto text = textArg(argv[0], nls, buffer);
    const auto position = integerArg(argv[1], nls);
    const auto length = argc > 2 ? integerArg(argv[2], nls) : std::optional<qint64>(Q_INT64_C(1) << 62);
    if (!text || !position || !length || *length < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    std::size_t start;
    if (*position >= 0) {
        start = skipCharacters(*text, 0, std::max<qint64>(*position, 1) - 1);
    } else {
        const qint64 from = characterCount(*text) + *position; // 0-based
        if (from < 0) {
            sqlite3_result_null(ctx);
            return;
        }
        start = skipCharacters(*text, 0, from);
    }
    const std::size_t end = skipCharacters(*text, start, *length);
    resultText(ctx, text->substr(start, end - start));
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string textBuffer, patternBuffer;
    const auto text = textArg(argv[0], nls, textBuffer);
    const auto pattern = textArg(argv[1], nls, patternBuffer);
    const auto position = argc > 2 ? integerArg(argv[2], nls) : std::optional<qint64>(1);
    const auto occurrence = argc > 3 ? integerArg(argv[3], nls) : std::optional<qint64>(1);
    if (!text || !pattern || !position || !occurrence) {
        sqlite3_result_null(ctx);
        return;
    }
    if (*occurrence < 1) {
        const std::string message =
            "ORA-01428: argument '" + std::to_string(*occurrence) + "' is out of range";
        raise(message.c_str());
    }
    qint64 remaining = *occurrence;
    std::size_t found = std::string_view::npos;
    if (*position > 0) {
        std::size_t from = skipCharacters(*text, 0, *position - 1);
        while (from < text->size() && (found = text->find(*pattern, from)) != std::string_view::npos) {
            if (--remaining == 0)
                break;
            from = found + 1; // occurrences may overlap, as on Oracle
            found = std::string_view::npos;
        }
    } else if (*position < 0) {
        // A negative position counts from the end and searches backwards.
        const qint64 last = characterCount(*text) + *position;
        if (last >= 0) {
            std::size_t from = skipCharacters(*text, 0, last);
            while ((found = text->rfind(*pattern, from)) != std::string_view::npos) {
                if (--remaining == 0 || found == 0)
                    break;
                from = found - 1;
                found = std::string_view::npos;
            }
            if (remaining != 0)
                found = std::string_view::npos;
        }
    }
    sqlite3_result_int64(ctx,
                         found == std::string_view::npos ? 0 : characterCount(text->substr(0, found)) + 1);
}

// LPAD and RPAD give VARCHAR2: at most 4000 characters, and no more than 4000 bytes of them.
template <bool Left> void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string textBuffer, padBuffer;
    const auto text = textArg(argv[0], nls, textBuffer);
    const auto requested = integerArg(argv[1], nls);
    const auto pad = argc > 2 ? textArg(argv[2], nls, padBuffer) : std::optional<std::string_view>(" ");
    if (!text || !requested || !pad || *requested < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 width = std::min<qint64>(*requested, qint64(kMaxVarchar2Bytes));
    std::string& out = scratch();
    const qint64 length = characterCount(*text);
    if (length >= width) { // longer than the width: cut, on both sides
        out.assign(text->substr(0, skipCharacters(*text, 0, width)));
    } else {
        if (!Left)
            out += *text;
        const qint64 padLength = characterCount(*pad);
        for (qint64 missing = width - length; missing > 0; missing -= padLength) {
            if (missing >= padLength)
                out += *pad;
            else
                out += pad->substr(0, skipCharacters(*pad, 0, missing));
        }
        if (Left)
            out += *text;
    }
    if (out.size() > kMaxVarchar2Bytes) {
        std::size_t end = kMaxVarchar2Bytes;
        while (end > 0 && isContinuation(out[end]))
            --end;
        out.resize(end);
    }
    resultText(ctx, out);
}

bool inSet(std::string_view set, std::string_view character)
{
    return set.find(character) != std::string_view::npos;
}

template <bool Leading, bool Trailing> void fnTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string textBuffer, setBuffer;
    const auto text = textArg(argv[0], nls, textBuffer);
    const auto set = argc > 1 ? textArg(argv[1], nls, setBuffer) : std::optional<std::string_view>(" ");
    if (!text || !set) {
        sqlite3_result_null(ctx);
        return;
    }
    std::size_t begin = 0;
    std::size_t end = text->size();
    if (Leading) {
        while (begin < end) {
            const std::size_t n = characterLength(*text, begin);
            if (!inSet(*set, text->substr(begin, n)))
                break;
            begin += n;
        }
    }
    if (Trailing) {
        while (end > begin) {
            std::size_t start = end - 1;
            while (start > begin && isContinuation((*text)[start]))
                --start;
            if (!inSet(*set, text->substr(start, end - start)))
                break;
            end = start;
        }
    }
    resultText(ctx, text->substr(begin, end - begin)); // all blank: NULL, as on Oracle
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string textBuffer, searchBuffer, replacementBuffer;
    const auto text = textArg(argv[0], nls, textBuffer);
    const auto search = textArg(argv[1], nls, searchBuffer);
    const auto replacement =
        argc > 2 ? textArg(argv[2], nls, replacementBuffer) : std::optional<std::string_view>();
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!search) {
        resultText(ctx, *text);
        return;
    }
    std::string& out = scratch();
    std::size_t from = 0;
    for (std::size_t found; (found = text->find(*search, from)) != std::string_view::npos;
         from = found + search->size()) {
        out += text->substr(from, found - from);
        if (replacement)
            out += *replacement;
    }
    out += text->substr(from);
    resultText(ctx, out);
}

enum class Case { Upper, Lower, Initials };

template <Case C> void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string buffer;
    const auto text = textArg(argv[0], nlsOf(ctx), buffer);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isAscii(*text)) {
        std::string& out = scratch();
        out.assign(*text);
        bool wordStart = true;
        for (char& c : out) {
            const bool alphanumeric = std::isalnum(static_cast<unsigned char>(c));
            const bool upper = C == Case::Upper || (C == Case::Initials && wordStart);
            c = char(upper ? std::toupper(static_cast<unsigned char>(c))
                           : std::tolower(static_cast<unsigned char>(c)));
            wordStart = !alphanumeric;
        }
        resultText(ctx, out);
        return;
    }
    QString s = QString::fromUtf8(text->data(), qsizetype(text->size()));
    if (C == Case::Upper) {
        s = s.toUpper();
    } else if (C == Case::Lower) {
        s = s.toLower();
    } else {
        // Each run of letters and digits starts with a capital; accents count as letters.
        bool wordStart = true;
        for (QChar& c : s) {
            const bool alphanumeric = c.isLetterOrNumber();
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = !alphanumeric;
        }
    }
    const QByteArray utf8 = s.toUtf8();
    resultText(ctx, utf8View(utf8));
}

// ORA_CONCAT(a, b, ...): Oracle's ||. NULL counts as '', numbers convert as Oracle's implicit
// conversion does. Dates arrive already converted (the translator wraps them in TO_CHAR).
// ORA_CONCAT_CLOB: the same, when a piece is a CLOB (no limit); otherwise the result is VARCHAR2,
// of at most 4000 bytes (ORA-01489).
template <bool Clob> void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string& out = scratch();
    for (int i = 0; i < argc; ++i)
        appendValueText(out, argv[i], nls);
    if (!Clob && out.size() > kMaxVarchar2Bytes)
        raise("ORA-01489: result of string concatenation is too long");
    resultText(ctx, out);
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (isNull(v) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    const std::optional<std::string_view> mask = argc > 1 ? std::optional(rawText(argv[1])) : std::nullopt;
    std::string& out = scratch();
    if (const auto date = dateByShape(v)) {
        ora::appendToCharDate(out, *date, mask ? *mask : nlsDateMask(nls));
        resultText(ctx, out);
        return;
    }
    if (!mask) {
        if (isNumeric(v))
            appendValueText(out, v, nls);
        else
            out += rawText(v);
        resultText(ctx, out);
        return;
    }
    const Number number = *numberArg(v, nls); // text with a mask is read as a number, as Oracle does
    if (!number.isInteger && !std::isfinite(number.real))
        appendDouble(out, number.real, nls);
    else
        ora::appendToCharNumber(out, decimalOf(number), *mask, nls);
    resultText(ctx, out);
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (isNull(v) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    std::string buffer;
    const std::string_view text = *textArg(v, nls, buffer);
    resultDate(ctx, ora::toDate(text, argc > 1 ? rawText(argv[1]) : nlsDateMask(nls)));
}

// ORA_NLS_DATE(text): Oracle's implicit conversion of text to DATE, under the session's format.
void fnNlsDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isNumeric(v))
        raise("ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
    DateTime d = ora::toDate(rawText(v), nlsDateMask(nlsOf(ctx)));
    d.msec = 0; // a DATE has whole seconds
    resultDate(ctx, d);
}

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    const auto date = dateArg(argv[0], nls);
    const auto months = integerArg(argv[1], nls);
    if (!date || !months) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime d = *date;
    d.msec = 0;
    resultDate(ctx, ora::addMonths(d, *months));
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto date = dateArg(argv[0], nlsOf(ctx));
    if (!date) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime d = *date;
    d.day = ora::daysInMonth(d.year, d.month);
    d.msec = 0;
    resultDate(ctx, d);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultDate(ctx, ora::serverNow(false));
}

void fnSystimestamp(sqlite3_context* ctx, int, sqlite3_value**)
{
    std::string& out = scratch();
    ora::appendTimestamp(out, ora::serverNow(true));
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

template <QString SessionContext::*Field> void fnSessionText(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* session = static_cast<const SessionContext*>(sqlite3_user_data(ctx));
    if (!session) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = (session->*Field).toUtf8();
    resultText(ctx, utf8View(utf8));
}

struct Definition
{
    const char* name;
    int argc; // -1: any number
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// Deterministic means "within one session": the NLS settings do not change under a connection.
// The clock and the session values are not, so that SQLite never folds them into a constant.
constexpr Definition kDefinitions[] = {
    {"NVL", 2, guarded<fnNvl>, true},
    {"NVL2", 3, guarded<fnNvl2>, true},
    {"DECODE", -1, guarded<fnDecode>, true},
    {"GREATEST", -1, guarded<fnGreatestLeast<1>>, true},
    {"LEAST", -1, guarded<fnGreatestLeast<-1>>, true},
    {"TRUNC", 1, guarded<fnTruncRound<false>>, true},
    {"TRUNC", 2, guarded<fnTruncRound<false>>, true},
    {"ROUND", 1, guarded<fnTruncRound<true>>, true},
    {"ROUND", 2, guarded<fnTruncRound<true>>, true},
    {"MOD", 2, guarded<fnMod>, true},
    {"TO_NUMBER", 1, guarded<fnToNumber>, true},
    {"TO_NUMBER", 2, guarded<fnToNumber>, true},
    {"ORA_NLS_NUMBER", 1, guarded<fnToNumber>, true},
    {"LENGTH", 1, guarded<fnLength>, true},
    {"CHR", 1, guarded<fnChr>, true},
    {"ASCII", 1, guarded<fnAscii>, true},
    {"ORA_SIZE", 3, guarded<fnSize>, true},
    {"ORA_SIZE", 4, guarded<fnSize>, true},
    {"SUBSTR", 2, guarded<fnSubstr>, true},
    {"SUBSTR", 3, guarded<fnSubstr>, true},
    {"INSTR", 2, guarded<fnInstr>, true},
    {"INSTR", 3, guarded<fnInstr>, true},
    {"INSTR", 4, guarded<fnInstr>, true},
    {"LPAD", 2, guarded<fnPad<true>>, true},
    {"LPAD", 3, guarded<fnPad<true>>, true},
    {"RPAD", 2, guarded<fnPad<false>>, true},
    {"RPAD", 3, guarded<fnPad<false>>, true},
    {"TRIM", 1, guarded<fnTrim<true, true>>, true},
    {"LTRIM", 1, guarded<fnTrim<true, false>>, true},
    {"LTRIM", 2, guarded<fnTrim<true, false>>, true},
    {"RTRIM", 1, guarded<fnTrim<false, true>>, true},
    {"RTRIM", 2, guarded<fnTrim<false, true>>, true},
    {"REPLACE", 2, guarded<fnReplace>, true},
    {"REPLACE", 3, guarded<fnReplace>, true},
    {"UPPER", 1, guarded<fnCase<Case::Upper>>, true},
    {"LOWER", 1, guarded<fnCase<Case::Lower>>, true},
    {"INITCAP", 1, guarded<fnCase<Case::Initials>>, true},
    {"ORA_CONCAT", -1, guarded<fnConcat<false>>, true},
    {"ORA_CONCAT_CLOB", -1, guarded<fnConcat<true>>, true},
    {"TO_CHAR", 1, guarded<fnToChar>, true},
    {"TO_CHAR", 2, guarded<fnToChar>, true},
    {"TO_DATE", 1, guarded<fnToDate>, true},
    {"TO_DATE", 2, guarded<fnToDate>, true},
    {"ORA_NLS_DATE", 1, guarded<fnNlsDate>, true},
    {"ADD_MONTHS", 2, guarded<fnAddMonths>, true},
    {"LAST_DAY", 1, guarded<fnLastDay>, true},
    {"SYSDATE", 0, guarded<fnSysdate>, false},
    {"SYSTIMESTAMP", 0, guarded<fnSystimestamp>, false},
    {"USER", 0, guarded<fnSessionText<&SessionContext::user>>, false},
    {"SESSIONTIMEZONE", 0, guarded<fnSessionText<&SessionContext::timeZone>>, false},
};

} // namespace

void registerOracleFunctions(sqlite3* handle, SessionContext* session)
{
    sqlfn::registerOracleOperators(handle, session);
    for (const Definition& d : kDefinitions) {
        // The subtype flags: the functions read and set the mark that tells their text from a date.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_SUBTYPE | kResultSubtype |
                          (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(handle, d.name, d.argc, flags, session, d.function, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK) {
            throw std::runtime_error(std::string("cannot register the SQL function ") + d.name + ": " +
                                     sqlite3_errmsg(handle));
        }
    }
}

} // namespace db
