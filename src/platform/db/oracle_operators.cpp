#include "platform/db/oracle_sqlite.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Oracle's operators and the aggregates whose SQLite counterparts answer differently: arithmetic
// on exact decimals, date arithmetic, division that raises on zero, comparison with Oracle's
// implicit conversions, SUM/AVG on exact decimals, LISTAGG, TRANSLATE. The translator decides
// which of them a statement needs (sql_expressions.cpp).

namespace db::sqlfn {

namespace {

using ora::DateTime;

constexpr qint64 kSecondsPerDay = 86400;

qint64 secondsOf(const DateTime& d)
{
    return QDate(d.year, d.month, d.day).toJulianDay() * kSecondsPerDay + d.hour * 3600 + d.minute * 60 + d.second;
}

DateTime dateOfSeconds(qint64 seconds)
{
    const qint64 day = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    const qint64 rest = seconds - day * kSecondsPerDay;
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        raise("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    DateTime d;
    d.year = date.year();
    d.month = date.month();
    d.day = date.day();
    d.hour = int(rest / 3600);
    d.minute = int(rest / 60 % 60);
    d.second = int(rest % 60);
    return d;
}

// date + n days: fractions of a day to the nearest second.
DateTime addDays(const DateTime& d, const Number& days)
{
    const Number seconds = ora::multiply(days, Number::ofInteger(kSecondsPerDay));
    const double s = seconds.toDouble();
    if (!std::isfinite(s) || std::fabs(s) > 1e14)
        raise("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    return dateOfSeconds(secondsOf(d) + (seconds.isInteger ? seconds.integer : qint64(std::llround(s))));
}

Number needNumber(sqlite3_value* v, const NlsSettings& nls)
{
    return *numberArg(v, nls);
}

template <bool Plus> void fnAddSubtract(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    const auto a = dateByShape(argv[0]);
    const auto b = dateByShape(argv[1]);
    if (a && b) {
        if (Plus)
            raise("ORA-00975: date + date not allowed");
        const auto days = ora::divide(Number::ofInteger(secondsOf(*a) - secondsOf(*b)), Number::ofInteger(kSecondsPerDay));
        resultNumber(ctx, *days);
        return;
    }
    if (a) {
        Number n = needNumber(argv[1], nls);
        if (!Plus)
            n = ora::subtract(Number::ofInteger(0), n);
        resultDate(ctx, addDays(*a, n));
        return;
    }
    if (b) {
        if (!Plus)
            raise("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        resultDate(ctx, addDays(*b, needNumber(argv[0], nls)));
        return;
    }
    const Number x = needNumber(argv[0], nls);
    const Number y = needNumber(argv[1], nls);
    resultNumber(ctx, Plus ? ora::add(x, y) : ora::subtract(x, y));
}

template <bool Multiply> void fnMultiplyDivide(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (dateByShape(argv[0]) || dateByShape(argv[1]))
        raise("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
    const NlsSettings& nls = nlsOf(ctx);
    const Number x = needNumber(argv[0], nls);
    const Number y = needNumber(argv[1], nls);
    if (Multiply) {
        resultNumber(ctx, ora::multiply(x, y));
        return;
    }
    const auto q = ora::divide(x, y);
    if (!q)
        raise("ORA-01476: divisor is equal to zero");
    resultNumber(ctx, *q);
}

int compareNumbers(const Number& a, const Number& b)
{
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

// ORA_CMP(a, b): -1, 0 or 1 as Oracle compares a value of a type decided at run time: against a
// number, text converts to a number; against a date, text converts under the session's format.
void fnCompare(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    if (isNull(a) || isNull(b)) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    int order;
    if (isNumeric(a) || isNumeric(b)) {
        order = compareNumbers(needNumber(a, nls), needNumber(b, nls));
    } else if (dateByShape(a) || dateByShape(b)) {
        const qint64 x = secondsOf(*dateArg(a, nls));
        const qint64 y = secondsOf(*dateArg(b, nls));
        order = x < y ? -1 : x > y ? 1 : 0;
    } else {
        const int c = rawText(a).compare(rawText(b));
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    sqlite3_result_int(ctx, order);
}

// ORA_TEXT(x): Oracle's implicit conversion to text of a value whose type is decided at run time.
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    std::string& out = scratch();
    if (const auto date = dateByShape(v))
        ora::appendToCharDate(out, *date, nlsDateMask(nls));
    else
        appendValueText(out, v, nls);
    resultText(ctx, out);
}

// ORA_AS_DATE(x): a date of a value whose type is decided at run time (a date stays one).
void fnAsDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (const auto date = dateArg(argv[0], nlsOf(ctx))) {
        DateTime d = *date;
        d.msec = 0;
        resultDate(ctx, d);
    } else {
        sqlite3_result_null(ctx);
    }
}

// TRANSLATE(text, from, to): each character of `from` becomes the one at its place in `to`, or
// goes when `to` is shorter. Any NULL argument gives NULL.
void fnTranslate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string b0, b1, b2;
    const auto text = textArg(argv[0], nls, b0);
    const auto from = textArg(argv[1], nls, b1);
    const auto to = textArg(argv[2], nls, b2);
    if (!text || !from || !to) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString source = QString::fromUtf8(text->data(), qsizetype(text->size()));
    const QString f = QString::fromUtf8(from->data(), qsizetype(from->size()));
    const QString t = QString::fromUtf8(to->data(), qsizetype(to->size()));
    QString out;
    out.reserve(source.size());
    for (const QChar c : source) {
        const qsizetype i = f.indexOf(c);
        if (i < 0)
            out += c;
        else if (i < t.size())
            out += t[i];
    }
    const QByteArray utf8 = out.toUtf8();
    resultText(ctx, utf8View(utf8));
}

// --- SUM and AVG on exact decimals, also as window functions ----------------------------------

struct SumState
{
    ora::DecimalSum sum;
    qint64 count;
};

// SQLite's aggregate memory is aligned for 8 bytes; the state needs 16 (a 128-bit mantissa), so it
// takes a little more and starts at the first address aligned for it (the same on every call).
SumState* sumState(sqlite3_context* ctx, bool create)
{
    void* raw = sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState) + alignof(SumState)) : 0);
    if (!raw)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (address + alignof(SumState) - 1) & ~std::uintptr_t(alignof(SumState) - 1);
    return reinterpret_cast<SumState*>(aligned);
}

template <int Sign> void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        if (isNull(argv[0]))
            return;
        const Number n = needNumber(argv[0], nlsOf(ctx));
        SumState* s = sumState(ctx, true);
        if (!s) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        if (Sign > 0)
            s->sum.add(n);
        else
            s->sum.remove(n);
        s->count += Sign;
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

template <bool Average> void sumValue(sqlite3_context* ctx)
{
    const SumState* s = sumState(ctx, false);
    if (!s || s->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultNumber(ctx, Average ? s->sum.average(s->count) : s->sum.sum());
}

// --- LISTAGG(value, delimiter) WITHIN GROUP (ORDER BY keys) ----------------------------------

struct SortKey
{
    int type; // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT
    double number;
    std::string text;
};

struct ListEntry
{
    std::string value;
    std::vector<SortKey> keys;
};

struct ListState
{
    std::vector<ListEntry> entries;
    std::vector<int> directions; // 0 ASC NULLS LAST, 1 DESC NULLS FIRST, 2 ASC NULLS FIRST, 3 DESC NULLS LAST
    std::string delimiter;
};

void listStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        auto** slot = static_cast<ListState**>(sqlite3_aggregate_context(ctx, int(sizeof(ListState*))));
        if (!slot) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        const NlsSettings& nls = nlsOf(ctx);
        if (!*slot) {
            *slot = new ListState;
            std::string buffer;
            if (const auto d = textArg(argv[1], nls, buffer))
                (*slot)->delimiter.assign(*d);
            for (int i = 3; i < argc; i += 2)
                (*slot)->directions.push_back(sqlite3_value_int(argv[i]));
        }
        std::string buffer;
        const auto value = textArg(argv[0], nls, buffer);
        if (!value)
            return; // NULLs are left out
        ListEntry entry;
        entry.value.assign(*value);
        for (int i = 2; i < argc; i += 2) {
            SortKey key{SQLITE_NULL, 0, {}};
            sqlite3_value* v = argv[i];
            if (!isNull(v)) {
                key.type = sqlite3_value_type(v);
                if (isNumeric(v))
                    key.number = sqlite3_value_double(v);
                else
                    key.text.assign(rawText(v));
            }
            entry.keys.push_back(std::move(key));
        }
        (*slot)->entries.push_back(std::move(entry));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

int compareKeys(const SortKey& a, const SortKey& b, int direction)
{
    const bool descending = direction == 1 || direction == 3;
    const bool nullsFirst = direction == 1 || direction == 2;
    const bool aNull = a.type == SQLITE_NULL, bNull = b.type == SQLITE_NULL;
    if (aNull || bNull) {
        if (aNull && bNull)
            return 0;
        return (aNull ? -1 : 1) * (nullsFirst ? 1 : -1);
    }
    int order;
    const bool aNumber = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT;
    const bool bNumber = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT;
    if (aNumber && bNumber)
        order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    else if (aNumber != bNumber)
        order = aNumber ? -1 : 1;
    else
        order = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    return descending ? -order : order;
}

void listFinal(sqlite3_context* ctx)
{
    auto** slot = static_cast<ListState**>(sqlite3_aggregate_context(ctx, 0));
    ListState* state = slot ? *slot : nullptr;
    if (!state) {
        sqlite3_result_null(ctx);
        return;
    }
    std::stable_sort(state->entries.begin(), state->entries.end(), [&](const ListEntry& x, const ListEntry& y) {
        for (size_t k = 0; k < x.keys.size() && k < state->directions.size(); ++k) {
            const int c = compareKeys(x.keys[k], y.keys[k], state->directions[k]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::string out;
    for (size_t i = 0; i < state->entries.size(); ++i) {
        if (i > 0)
            out += state->delimiter;
        out += state->entries[i].value;
    }
    delete state;
    *slot = nullptr;
    if (out.size() > 4000) {
        sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
        return;
    }
    resultText(ctx, out);
}

struct Scalar
{
    const char* name;
    int argc;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

constexpr Scalar kScalars[] = {
    {"ORA_ADD", 2, guarded<fnAddSubtract<true>>},
    {"ORA_SUB", 2, guarded<fnAddSubtract<false>>},
    {"ORA_MUL", 2, guarded<fnMultiplyDivide<true>>},
    {"ORA_DIV", 2, guarded<fnMultiplyDivide<false>>},
    {"ORA_CMP", 2, guarded<fnCompare>},
    {"ORA_TEXT", 1, guarded<fnText>},
    {"ORA_AS_DATE", 1, guarded<fnAsDate>},
    {"TRANSLATE", 3, guarded<fnTranslate>},
};

} // namespace

void registerOracleOperators(sqlite3* handle, SessionContext* session)
{
    auto check = [&](int rc, const char* name) {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("cannot register the SQL function ") + name + ": " +
                                     sqlite3_errmsg(handle));
    };
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC | SQLITE_SUBTYPE | kResultSubtype;
    for (const Scalar& s : kScalars)
        check(sqlite3_create_function_v2(handle, s.name, s.argc, flags, session, s.function, nullptr, nullptr,
                                         nullptr),
              s.name);
    const int aggregateFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_SUBTYPE;
    check(sqlite3_create_window_function(handle, "ORA_SUM", 1, aggregateFlags, session, sumStep<1>,
                                         sumValue<false>, sumValue<false>, sumStep<-1>, nullptr),
          "ORA_SUM");
    check(sqlite3_create_window_function(handle, "ORA_AVG", 1, aggregateFlags, session, sumStep<1>,
                                         sumValue<true>, sumValue<true>, sumStep<-1>, nullptr),
          "ORA_AVG");
    check(sqlite3_create_function_v2(handle, "ORA_LISTAGG", -1, aggregateFlags, session, nullptr, listStep,
                                     listFinal, nullptr),
          "ORA_LISTAGG");
}

} // namespace db::sqlfn
