#pragma once

// Internal to the Oracle function library: NUMBER arithmetic over SQLite's values.
//
// Oracle's NUMBER is decimal with 20 base-100 digits (38 to 40 significant decimal digits). Here a
// number is held in the narrowest of three forms, always the same one for the same value:
// - a whole number within 64 bits is SQLite's INTEGER;
// - any other number of at most 15 significant digits is SQLite's REAL (a double reads back as
//   the shortest decimal of at most 15 digits that it rounds to: what was typed or stored);
// - anything longer is a "wide" number: a BLOB of its own shape (kWideTag, then sign, exponent and
//   digits laid out so that comparing the bytes compares the numbers).
// Every operation is done exactly on the decimals and rounded once to Oracle's precision, so
// 10.1 + 20.2 equals 30.3, 9999999999 * 9999999999 is 99999999980000000001 and 1/3 has 40 digits,
// as on Oracle. A REAL that is no short decimal (binary noise from a double computed elsewhere)
// goes through double arithmetic, as it did before it reached the database.

#include "platform/core/decimal.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

namespace db::ora {

using platform::Decimal;

struct NumberValue
{
    bool isInteger = false;
    bool isWide = false;
    qint64 integer = 0;
    double real = 0;
    Decimal wide; // isWide: the exact value, more than 15 significant digits or beyond 64 bits

    static NumberValue ofInteger(qint64 v)
    {
        NumberValue n;
        n.isInteger = true;
        n.integer = v;
        return n;
    }
    static NumberValue ofReal(double v)
    {
        NumberValue n;
        n.real = v;
        return n;
    }
    double toDouble() const { return isInteger ? double(integer) : isWide ? wide.toDouble() : real; }
};

// The narrowest form of an exact decimal, rounded to Oracle's precision first (ORA-01426 from
// 1E126 on; below 1E-130 it is zero).
NumberValue canonical(Decimal exact);
// The exact decimal a number stands for; nullopt for a REAL that is no short decimal.
std::optional<Decimal> exactDecimal(const NumberValue& n);
// The decimal for formatting: a REAL that is no short decimal is taken at 15 digits.
Decimal decimalFor(const NumberValue& n);

NumberValue add(const NumberValue& a, const NumberValue& b);
NumberValue subtract(const NumberValue& a, const NumberValue& b);
NumberValue multiply(const NumberValue& a, const NumberValue& b);
// nullopt when b is zero (ORA-01476)
std::optional<NumberValue> divide(const NumberValue& a, const NumberValue& b);
// MOD with the sign of a; b must not be zero.
NumberValue modulo(const NumberValue& a, const NumberValue& b);
NumberValue negate(const NumberValue& a);
int compare(const NumberValue& a, const NumberValue& b); // -1, 0, 1

// Text read as a number: blanks around, a sign, digits with at most one `separator`, an exponent;
// rounded to Oracle's precision as Oracle reads a literal. nullopt when it is no number; ORA-01426
// beyond NUMBER's range.
std::optional<Decimal> parseDecimal(std::string_view text, std::string_view separator);

// The BLOB of a wide number, and back. Any number has a form of this shape (orderKey), so that a
// BLOB comparison orders numbers of every form; only numbers that need it are stored so.
constexpr char kWideTag[] = {char(0xFF), 'N', char(0x01)};
constexpr std::size_t kWideTagSize = sizeof kWideTag;
QByteArray orderKey(const Decimal& exact);
void appendOrderKey(std::string& key, const Decimal& exact);
bool isWideBlob(const void* bytes, int size);
std::optional<Decimal> decodeWideBlob(const void* bytes, int size);
// Plain text with '.' as the decimal separator and no exponent ("-12.5", "99999999980000000001"),
// as a wide number reaches the program: exact, and read by QString::toDouble.
std::string plainText(const Decimal& d);

// SUM and AVG of NUMBER values, exact.
class DecimalSum
{
public:
    void add(const NumberValue& v);
    void remove(const NumberValue& v); // for sliding window frames
    // A whole number added (or removed, negated): the common case, without a NumberValue.
    void addWhole(qint64 v)
    {
        if (!m_inexact && !m_digits && m_scale == 0) {
            const __int128 sum = m_mantissa + v;
            if (sum > -kWholeLimit && sum < kWholeLimit) {
                m_mantissa = sum;
                return;
            }
        }
        add(NumberValue::ofInteger(v));
    }
    NumberValue sum() const;
    NumberValue average(qint64 count) const;

private:
    static constexpr __int128 kWholeLimit = __int128(1000000000000000000) * 1000000000000000000; // 10^36
    void accumulate(const NumberValue& v, int sign);
    // All zero is an empty sum: SQLite hands aggregates zeroed memory. While the sum fits 36
    // digits it is a 128-bit mantissa; beyond, or with a wide value, the digits (`m_digits`, owned
    // here and released by clear()).
    __int128 m_mantissa = 0;
    int m_scale = 0;
    bool m_inexact = false;
    long double m_approximate = 0;
    std::string* m_digits = nullptr; // sign, then decimal digits, scaled by 10^-m_wideScale
    int m_wideScale = 0;

public:
    void clear(); // releases what the sum holds; SQLite frees the memory without destructors
};

} // namespace db::ora
