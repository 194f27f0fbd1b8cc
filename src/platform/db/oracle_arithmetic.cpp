#include "platform/db/oracle_arithmetic.h"

#include <cmath>
#include <limits>

namespace db::ora {

namespace {

using i128 = __int128;

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kExactLimit = 9007199254740992.0; // 2^53
constexpr int kMaxScale = 15;

i128 power(int k)
{
    i128 p = 1;
    for (int i = 0; i < k; ++i)
        p *= 10;
    return p;
}

i128 magnitude(i128 v)
{
    return v < 0 ? -v : v;
}

struct Scaled
{
    i128 mantissa = 0; // value = mantissa / 10^scale
    int scale = 0;
};

// The decimal form of a value, when it has one of at most 15 decimals within 2^53.
std::optional<Scaled> scaled(const NumberValue& v)
{
    if (v.isInteger)
        return Scaled{v.integer, 0};
    const double x = v.real;
    if (!std::isfinite(x))
        return std::nullopt;
    if (x == 0)
        return Scaled{};
    for (int k = 0; k <= kMaxScale; ++k) {
        const double y = x * kPowers[k];
        if (std::fabs(y) >= kExactLimit)
            break;
        const double r = std::nearbyint(y);
        if (r / kPowers[k] == x)
            return Scaled{i128(qint64(r)), k};
    }
    return std::nullopt;
}

NumberValue fromScaled(i128 m, int k)
{
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    if (k == 0 && m >= std::numeric_limits<qint64>::min() && m <= std::numeric_limits<qint64>::max())
        return NumberValue::ofInteger(qint64(m));
    if (magnitude(m) < i128(kExactLimit) && k <= 22)
        return NumberValue::ofReal(double(qint64(m)) / kPowers[k]); // one rounding: the nearest double
    return NumberValue::ofReal(double((long double)m / powl(10.0L, (long double)k)));
}

NumberValue quotient(i128 numerator, i128 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (numerator % denominator == 0) {
        const i128 q = numerator / denominator;
        if (q >= std::numeric_limits<qint64>::min() && q <= std::numeric_limits<qint64>::max())
            return NumberValue::ofInteger(qint64(q));
    }
    if (magnitude(numerator) < i128(kExactLimit) && denominator < i128(kExactLimit))
        return NumberValue::ofReal(double(qint64(numerator)) / double(qint64(denominator)));
    return NumberValue::ofReal(double((long double)numerator / (long double)denominator));
}

} // namespace

NumberValue add(const NumberValue& a, const NumberValue& b)
{
    if (a.isInteger && b.isInteger) {
        qint64 r;
        if (!__builtin_add_overflow(a.integer, b.integer, &r))
            return NumberValue::ofInteger(r);
    }
    const auto x = scaled(a);
    const auto y = scaled(b);
    if (!x || !y)
        return NumberValue::ofReal(a.toDouble() + b.toDouble());
    const int k = std::max(x->scale, y->scale);
    return fromScaled(x->mantissa * power(k - x->scale) + y->mantissa * power(k - y->scale), k);
}

NumberValue subtract(const NumberValue& a, const NumberValue& b)
{
    if (b.isInteger && b.integer == std::numeric_limits<qint64>::min())
        return NumberValue::ofReal(a.toDouble() - b.toDouble());
    return add(a, b.isInteger ? NumberValue::ofInteger(-b.integer) : NumberValue::ofReal(-b.real));
}

NumberValue multiply(const NumberValue& a, const NumberValue& b)
{
    if (a.isInteger && b.isInteger) {
        qint64 r;
        if (!__builtin_mul_overflow(a.integer, b.integer, &r))
            return NumberValue::ofInteger(r);
    }
    const auto x = scaled(a);
    const auto y = scaled(b);
    if (!x || !y || magnitude(x->mantissa) >= (i128(1) << 62) || magnitude(y->mantissa) >= (i128(1) << 62))
        return NumberValue::ofReal(a.toDouble() * b.toDouble());
    return fromScaled(x->mantissa * y->mantissa, x->scale + y->scale);
}

std::optional<NumberValue> divide(const NumberValue& a, const NumberValue& b)
{
    if (b.toDouble() == 0)
        return std::nullopt;
    const auto x = scaled(a);
    const auto y = scaled(b);
    if (!x || !y || magnitude(x->mantissa) >= (i128(1) << 62) || magnitude(y->mantissa) >= (i128(1) << 62))
        return NumberValue::ofReal(a.toDouble() / b.toDouble());
    // (mx / 10^kx) / (my / 10^ky) = (mx * 10^ky) / (my * 10^kx)
    return quotient(x->mantissa * power(y->scale), y->mantissa * power(x->scale));
}

void DecimalSum::accumulate(const NumberValue& v, int sign)
{
    if (!m_inexact) {
        if (const auto s = scaled(v)) {
            if (s->scale > m_scale) {
                m_mantissa *= power(s->scale - m_scale);
                m_scale = s->scale;
            }
            m_mantissa += sign * s->mantissa * power(m_scale - s->scale);
            if (magnitude(m_mantissa) < power(36))
                return;
            m_approximate = (long double)m_mantissa / powl(10.0L, (long double)m_scale);
            m_inexact = true;
            return;
        }
        m_approximate = (long double)m_mantissa / powl(10.0L, (long double)m_scale);
        m_inexact = true;
    }
    m_approximate += sign * (long double)v.toDouble();
}

void DecimalSum::add(const NumberValue& v)
{
    accumulate(v, 1);
}

void DecimalSum::remove(const NumberValue& v)
{
    accumulate(v, -1);
}

NumberValue DecimalSum::sum() const
{
    if (!m_inexact)
        return fromScaled(m_mantissa, m_scale);
    return NumberValue::ofReal(double(m_approximate));
}

NumberValue DecimalSum::average(qint64 count) const
{
    if (!m_inexact)
        return quotient(m_mantissa, i128(count) * power(m_scale));
    return NumberValue::ofReal(double(m_approximate / (long double)count));
}

} // namespace db::ora
