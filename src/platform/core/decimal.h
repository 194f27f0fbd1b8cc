#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace platform {

// An exact decimal: (-1)^negative * digits * 10^exponent. Rounding, truncation, sums and text work on
// decimal digits, never on the binary double: money, display formats and the database's NUMBER
// all round as people do (1,005 to two places is 1,01).
struct Decimal
{
    static constexpr int kMaxDigits = 40;
    bool negative = false;
    int count = 0; // significant digits; 0 for zero
    int exponent = 0;
    std::array<char, kMaxDigits> digits{}; // '0'..'9', no leading or trailing zeros

    // A double is taken at 15 significant digits (all that it holds reliably), so that binary
    // noise (4.35 * 100 = 434.99999999999994, 1.005 stored as 1.00499999...) never decides a
    // rounding.
    static Decimal fromDouble(double value);
    static Decimal fromInt(qint64 value);
    // Plain text: an optional sign, digits and at most one `separator` with digits around it (no
    // blanks, no exponent, no group separators); nullopt otherwise or beyond kMaxDigits digits.
    static std::optional<Decimal> parse(QStringView text, QChar separator);

    bool isZero() const { return count == 0; }
    int integerDigits() const { return count + exponent; } // may be <= 0
    char digitAt(int power) const;                         // '0' outside the digits
    void round(int places);                                // half away from zero
    void truncate(int places);
    std::optional<qint64> toInt() const; // when integral and within qint64
    double toDouble() const;
    void normalize(); // strips leading and trailing zeros; zero gets no sign

    // Plain text with `separator`, without an exponent or trailing zeros ("-12,5", "0,25", "300").
    QString toText(QChar separator) const;
};

// The exact sum while both fit in 36 digits aligned; beyond that, the sum of the doubles.
Decimal operator+(const Decimal& x, const Decimal& y);
// MOD with the sign of x (as the database's MOD); y must not be zero.
Decimal modulo(const Decimal& x, const Decimal& y);

} // namespace platform
