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

// A value of arithmetic: a number, or a date (text of the storage shape, not marked as text).
struct Operand
{
    std::optional<DateTime> date;
    Number number;
};

Operand operandOf(sqlite3_value* v, const NlsSettings& nls)
{
    Operand o;
    o.date = dateByShape(v);
    if (!o.date)
        o.number = needNumber(v, nls);
    return o;
}

enum class Operation { Add = 1, Subtract, Multiply, Divide };

// One operation with Oracle's rules: date ± days, date - date in days, exact decimals.
Operand apply(const Operand& a, Operation operation, const Operand& b)
{
    Operand r;
    switch (operation) {
    case Operation::Add:
    case Operation::Subtract: {
        const bool plus = operation == Operation::Add;
        if (a.date && b.date) {
            if (plus)
                raise("ORA-00975: date + date not allowed");
            r.number = *ora::divide(Number::ofInteger(secondsOf(*a.date) - secondsOf(*b.date)),
                                    Number::ofInteger(kSecondsPerDay));
        } else if (a.date) {
            r.date = addDays(*a.date, plus ? b.number : ora::negate(b.number));
        } else if (b.date) {
            if (!plus)
                raise("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
            r.date = addDays(*b.date, a.number);
        } else {
            r.number = plus ? ora::add(a.number, b.number) : ora::subtract(a.number, b.number);
        }
        return r;
    }
    case Operation::Multiply:
    case Operation::Divide:
        if (a.date || b.date)
            raise("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        if (operation == Operation::Multiply) {
            r.number = ora::multiply(a.number, b.number);
        } else {
            const auto q = ora::divide(a.number, b.number);
            if (!q)
                raise("ORA-01476: divisor is equal to zero");
            r.number = *q;
        }
        return r;
    }
    return r;
}

void resultOperand(sqlite3_context* ctx, const Operand& o)
{
    if (o.date)
        resultDate(ctx, *o.date);
    else
        resultNumber(ctx, o.number);
}

// ORA_ADD(a, b), ORA_SUB(a, b), ORA_MUL(a, b), ORA_DIV(a, b); ORA_RSUB(b, a) is a - b and
// ORA_RDIV(b, a) a / b (the compiler puts the deeper operand first).
template <Operation Op, bool Reversed = false> void fnOperation(sqlite3_context* ctx, int, sqlite3_value** given)
{
    sqlite3_value* a = given[Reversed ? 1 : 0];
    sqlite3_value* b = given[Reversed ? 0 : 1];
    // Whole numbers whose result fits 64 bits: SQLite's integers, the common case, at once.
    if (Op != Operation::Divide && sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
        qint64 r;
        const bool overflow = Op == Operation::Add        ? __builtin_add_overflow(x, y, &r)
                              : Op == Operation::Subtract ? __builtin_sub_overflow(x, y, &r)
                                                          : __builtin_mul_overflow(x, y, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    if (isNull(a) || isNull(b)) {
        sqlite3_result_null(ctx);
        return;
    }
    const NlsSettings& nls = nlsOf(ctx);
    resultOperand(ctx, apply(operandOf(a, nls), Op, operandOf(b, nls)));
}

// ORA_ARITH(x0, op1, x1, op2, x2, ...): a run of + and - (or of * and /), left to right, in one call
// (operation codes 1 to 4), so that a long sum nests nothing for SQLite's parser.
void fnArithmetic(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; i += 2) {
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    const NlsSettings& nls = nlsOf(ctx);
    Operand value = operandOf(argv[0], nls);
    for (int i = 1; i + 1 < argc; i += 2)
        value = apply(value, Operation(sqlite3_value_int(argv[i])), operandOf(argv[i + 1], nls));
    resultOperand(ctx, value);
}

int compareNumbers(const Number& a, const Number& b)
{
    return ora::compare(a, b);
}

// ORA_NEG(x): -x, exact (the negation of the smallest 64-bit integer is a wide number).
void fnNegate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (dateByShape(argv[0]))
        raise("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
    resultNumber(ctx, ora::negate(needNumber(argv[0], nlsOf(ctx))));
}

// ORA_KEY(x): a BLOB whose order is the numbers' order, for every form a number takes (ORDER BY
// and MIN/MAX of numbers that may be wide). ORA_UNKEY gives the number back.
void fnOrderKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!isNumeric(argv[0])) { // not a number after all: as it is
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const Number n = needNumber(argv[0], nlsOf(ctx));
    std::string& key = scratch();
    ora::appendOrderKey(key, ora::decimalFor(n));
    sqlite3_result_blob(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

void fnFromOrderKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (const auto n = wideArg(argv[0]))
        resultNumber(ctx, ora::canonical(n->wide));
    else if (sqlite3_value_type(argv[0]) == SQLITE_BLOB && ora::isWideBlob(sqlite3_value_blob(argv[0]), 4) &&
             sqlite3_value_bytes(argv[0]) == int(ora::kWideTagSize) + 1)
        sqlite3_result_int(ctx, 0); // the key of zero
    else
        sqlite3_result_value(ctx, argv[0]);
}

// ORA_FIT(x, precision, scale): a number written into a column. NUMBER(p,s) rounds it to s
// decimals and refuses more than p - s digits before the point (ORA-01438), as Oracle does; the
// schema's INTEGER columns (precision -1) hold 64-bit whole numbers, its REAL ones (precision 0)
// binary doubles, as SQLite keeps them.
void fnFit(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const Number n = needNumber(argv[0], nlsOf(ctx));
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const auto tooLarge = [] { raise("ORA-01438: value larger than specified precision allowed for this column"); };
    if (precision == 0) { // REAL
        resultNumber(ctx, n.isWide ? Number::ofReal(n.toDouble()) : n);
        return;
    }
    if (precision < 0) { // INTEGER: 64 bits, as the schema's keys and codes
        if (n.isWide) {
            if (std::fabs(n.toDouble()) >= 9.2e18)
                tooLarge();
            resultNumber(ctx, Number::ofReal(n.toDouble()));
            return;
        }
        resultNumber(ctx, n);
        return;
    }
    ora::Decimal d = ora::decimalFor(n);
    d.round(scale);
    if (d.integerDigits() > precision - scale)
        tooLarge();
    resultNumber(ctx, ora::canonical(d));
}

// ABS, SIGN, CEIL, FLOOR: exact, whole results as whole numbers.
template <int Which> void fnWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto n = numberArg(argv[0], nlsOf(ctx));
    if (!n) {
        sqlite3_result_null(ctx);
        return;
    }
    const int sign = ora::compare(*n, Number::ofInteger(0));
    if (Which == 0) { // ABS
        resultNumber(ctx, sign < 0 ? ora::negate(*n) : *n);
        return;
    }
    if (Which == 1) { // SIGN
        sqlite3_result_int(ctx, sign);
        return;
    }
    if (n->isInteger) {
        resultNumber(ctx, *n);
        return;
    }
    if (!n->isWide && !std::isfinite(n->real)) {
        resultNumber(ctx, *n);
        return;
    }
    ora::Decimal whole = ora::decimalFor(*n);
    whole.truncate(0);
    Number result = ora::canonical(whole);
    const bool fraction = ora::compare(result, *n) != 0;
    if (fraction && Which == 2 && sign > 0) // CEIL
        result = ora::add(result, Number::ofInteger(1));
    if (fraction && Which == 3 && sign < 0) // FLOOR
        result = ora::subtract(result, Number::ofInteger(1));
    resultNumber(ctx, result);
}

// SQRT, EXP, LN: a double's precision. POWER with a whole exponent is exact.
double squareRoot(double x)
{
    if (x < 0)
        raise("ORA-01428: argument is out of range");
    return std::sqrt(x);
}

double exponential(double x)
{
    return std::exp(x);
}

double naturalLogarithm(double x)
{
    if (x <= 0)
        raise("ORA-01428: argument is out of range");
    return std::log(x);
}

template <double (*Function)(double)> void fnMath(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto n = numberArg(argv[0], nlsOf(ctx));
    if (!n) {
        sqlite3_result_null(ctx);
        return;
    }
    const double value = Function(n->toDouble());
    if (!std::isfinite(value))
        raise("ORA-01426: numeric overflow");
    resultNumber(ctx, ora::canonical(ora::Decimal::fromDouble(value)));
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    const auto base = numberArg(argv[0], nls);
    const auto exponent = numberArg(argv[1], nls);
    if (!base || !exponent) {
        sqlite3_result_null(ctx);
        return;
    }
    if (exponent->isInteger && std::llabs(exponent->integer) <= 1000) {
        Number result = Number::ofInteger(1);
        Number factor = *base;
        for (qint64 e = std::llabs(exponent->integer); e > 0; e >>= 1) {
            if (e & 1)
                result = ora::multiply(result, factor);
            if (e > 1)
                factor = ora::multiply(factor, factor);
        }
        if (exponent->integer < 0) {
            const auto inverse = ora::divide(Number::ofInteger(1), result);
            if (!inverse)
                raise("ORA-01428: argument is out of range");
            result = *inverse;
        }
        resultNumber(ctx, result);
        return;
    }
    const double value = std::pow(base->toDouble(), exponent->toDouble());
    if (!std::isfinite(value))
        raise("ORA-01428: argument is out of range");
    resultNumber(ctx, ora::canonical(ora::Decimal::fromDouble(value)));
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

// ORA_PADCMP(a, b): -1, 0 or 1 as Oracle compares two CHAR values: the shorter as if filled with
// blanks to the other's length, then character by character (UTF-8 bytes order as code points).
void fnPaddedCompare(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const NlsSettings& nls = nlsOf(ctx);
    std::string bufferA, bufferB;
    const auto a = textArg(argv[0], nls, bufferA);
    const auto b = textArg(argv[1], nls, bufferB);
    if (!a || !b) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::size_t common = std::min(a->size(), b->size());
    int order = a->compare(0, common, b->substr(0, common));
    const std::string_view& longer = a->size() > b->size() ? *a : *b;
    for (std::size_t i = common; order == 0 && i < longer.size(); ++i) {
        const auto c = static_cast<unsigned char>(longer[i]);
        if (c != ' ')
            order = (c > ' ') == (&longer == &*a) ? 1 : -1;
    }
    sqlite3_result_int(ctx, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// ORA_PADKEY(x): what two CHAR values equal blank-padded have in common: the text without its
// trailing blanks (one blank for text of blanks only, which is no NULL).
void fnPaddedKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string buffer;
    const auto text = textArg(argv[0], nlsOf(ctx), buffer);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    std::size_t end = text->size();
    while (end > 1 && (*text)[end - 1] == ' ')
        --end;
    resultText(ctx, text->substr(0, end));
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
        if (Sign > 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
            SumState* s = sumState(ctx, true);
            if (!s) {
                sqlite3_result_error_nomem(ctx);
                return;
            }
            s->sum.addWhole(sqlite3_value_int64(argv[0]));
            ++s->count;
            return;
        }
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
    try {
        const SumState* s = sumState(ctx, false);
        if (!s || s->count == 0) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, Average ? s->sum.average(s->count) : s->sum.sum());
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The last call for a group: the value, and the digits the sum kept are released.
template <bool Average> void sumFinal(sqlite3_context* ctx)
{
    sumValue<Average>(ctx);
    if (SumState* s = sumState(ctx, false))
        s->sum.clear();
}

// --- LISTAGG(value, delimiter) WITHIN GROUP (ORDER BY keys) ----------------------------------

struct SortKey
{
    int type; // SQLITE_NULL, SQLITE_INTEGER (any number), SQLITE_TEXT
    Number number;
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
            SortKey key{SQLITE_NULL, {}, {}};
            sqlite3_value* v = argv[i];
            if (!isNull(v)) {
                if (isNumeric(v)) {
                    key.type = SQLITE_INTEGER;
                    key.number = needNumber(v, nls);
                } else {
                    key.type = SQLITE_TEXT;
                    key.text.assign(rawText(v));
                }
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
    const bool aNumber = a.type == SQLITE_INTEGER;
    const bool bNumber = b.type == SQLITE_INTEGER;
    if (aNumber && bNumber)
        order = ora::compare(a.number, b.number);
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
    {"ORA_ADD", 2, guarded<fnOperation<Operation::Add>>},
    {"ORA_SUB", 2, guarded<fnOperation<Operation::Subtract>>},
    {"ORA_MUL", 2, guarded<fnOperation<Operation::Multiply>>},
    {"ORA_DIV", 2, guarded<fnOperation<Operation::Divide>>},
    {"ORA_RSUB", 2, guarded<fnOperation<Operation::Subtract, true>>},
    {"ORA_RDIV", 2, guarded<fnOperation<Operation::Divide, true>>},
    {"ORA_ARITH", -1, guarded<fnArithmetic>},
    {"ORA_CMP", 2, guarded<fnCompare>},
    {"ORA_PADCMP", 2, guarded<fnPaddedCompare>},
    {"ORA_PADKEY", 1, guarded<fnPaddedKey>},
    {"ORA_TEXT", 1, guarded<fnText>},
    {"ORA_AS_DATE", 1, guarded<fnAsDate>},
    {"ORA_NEG", 1, guarded<fnNegate>},
    {"ORA_KEY", 1, guarded<fnOrderKey>},
    {"ORA_UNKEY", 1, guarded<fnFromOrderKey>},
    {"ORA_FIT", 3, guarded<fnFit>},
    {"ABS", 1, guarded<fnWhole<0>>},
    {"SIGN", 1, guarded<fnWhole<1>>},
    {"CEIL", 1, guarded<fnWhole<2>>},
    {"FLOOR", 1, guarded<fnWhole<3>>},
    {"SQRT", 1, guarded<fnMath<squareRoot>>},
    {"EXP", 1, guarded<fnMath<exponential>>},
    {"LN", 1, guarded<fnMath<naturalLogarithm>>},
    {"POWER", 2, guarded<fnPower>},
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
                                         sumFinal<false>, sumValue<false>, sumStep<-1>, nullptr),
          "ORA_SUM");
    check(sqlite3_create_window_function(handle, "ORA_AVG", 1, aggregateFlags, session, sumStep<1>,
                                         sumFinal<true>, sumValue<true>, sumStep<-1>, nullptr),
          "ORA_AVG");
    check(sqlite3_create_function_v2(handle, "ORA_LISTAGG", -1, aggregateFlags, session, nullptr, listStep,
                                     listFinal, nullptr),
          "ORA_LISTAGG");
}

} // namespace db::sqlfn
