#pragma once

// Internal to the Oracle function library: NUMBER arithmetic over SQLite's INTEGER and REAL values.
// A REAL is taken as the shortest decimal of at most 15 significant digits that reads back as it
// (what was typed or stored: 10.1, 0.3), the operation is done exactly on those decimals, and the
// result is rounded once to the nearest double. So 10.1 + 20.2 equals 30.3 and 4.35 * 100 equals
// 435, as on Oracle, where binary floating point gives 30.299999999999997 and 434.99999999999994.

#include <QtGlobal>
#include <optional>

namespace db::ora {

struct NumberValue
{
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0;

    static NumberValue ofInteger(qint64 v) { return {true, v, 0}; }
    static NumberValue ofReal(double v) { return {false, 0, v}; }
    double toDouble() const { return isInteger ? double(integer) : real; }
};

NumberValue add(const NumberValue& a, const NumberValue& b);
NumberValue subtract(const NumberValue& a, const NumberValue& b);
NumberValue multiply(const NumberValue& a, const NumberValue& b);
// nullopt when b is zero (ORA-01476)
std::optional<NumberValue> divide(const NumberValue& a, const NumberValue& b);

// SUM and AVG of NUMBER values, exact while every value has a short decimal form.
class DecimalSum
{
public:
    void add(const NumberValue& v);
    void remove(const NumberValue& v); // for sliding window frames
    NumberValue sum() const;
    NumberValue average(qint64 count) const;

private:
    void accumulate(const NumberValue& v, int sign);
    // All zero is an empty sum: SQLite hands aggregates zeroed memory.
    __int128 m_mantissa = 0;
    int m_scale = 0;
    bool m_inexact = false;
    long double m_approximate = 0;
};

} // namespace db::ora
