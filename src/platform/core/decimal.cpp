#include "platform/core/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

void cutDigits(Decimal& d, int places, bool roundHalfUp)
{
    if (d.count == 0)
        return;
    places = std::clamp(places, -1000, 1000);
    const long keep = long(d.count) + d.exponent + places;
    if (keep >= d.count)
        return;
    const bool up = roundHalfUp && keep >= 0 && d.digits[std::size_t(keep)] >= '5';
    if (keep <= 0) {
        d.count = 0;
        if (up) {
            d.digits[0] = '1';
            d.count = 1;
            d.exponent = -places;
        }
    } else {
        d.count = int(keep);
        d.exponent = -places;
        if (up) {
            int i = d.count - 1;
            while (i >= 0 && d.digits[std::size_t(i)] == '9')
                d.digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++d.digits[std::size_t(i)];
            } else { // 99.9 -> 100
                d.digits[0] = '1';
                d.count = 1;
                d.exponent = int(keep) - places;
            }
        }
    }
    d.normalize();
}

// The magnitude of `d` as an integer count of 10^exponent (exponent <= d.exponent).
__int128 scaled(const Decimal& d, int exponent)
{
    __int128 value = 0;
    for (int i = 0; i < d.count; ++i)
        value = value * 10 + (d.digits[std::size_t(i)] - '0');
    for (int i = exponent; i < d.exponent; ++i)
        value *= 10;
    return value;
}

Decimal fromScaled(__int128 value, int exponent)
{
    Decimal result;
    result.negative = value < 0;
    unsigned __int128 magnitude = value < 0 ? 0 - static_cast<unsigned __int128>(value) : value;
    char reversed[Decimal::kMaxDigits];
    int n = 0;
    while (magnitude > 0 && n < Decimal::kMaxDigits) {
        reversed[n++] = char('0' + int(magnitude % 10));
        magnitude /= 10;
    }
    for (int i = 0; i < n; ++i)
        result.digits[std::size_t(i)] = reversed[n - 1 - i];
    result.count = n;
    result.exponent = exponent;
    result.normalize();
    return result;
}

// Whether both fit in 36 digits once aligned on the smaller exponent (the exact path).
bool alinhaveis(const Decimal& x, const Decimal& y, int exponent)
{
    return x.count + (x.exponent - exponent) <= 36 && y.count + (y.exponent - exponent) <= 36;
}

} // namespace

void Decimal::normalize()
{
    int first = 0;
    while (first < count && digits[std::size_t(first)] == '0')
        ++first;
    if (first > 0) {
        std::memmove(digits.data(), digits.data() + first, std::size_t(count - first));
        count -= first;
    }
    while (count > 0 && digits[std::size_t(count - 1)] == '0') {
        --count;
        ++exponent;
    }
    if (count == 0) {
        negative = false;
        exponent = 0;
    }
}

Decimal Decimal::fromDouble(double value)
{
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits[std::size_t(d.count++)] = *p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;
        if (p < end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    d.exponent = exponent - (d.count - 1);
    d.normalize();
    return d;
}

Decimal Decimal::fromInt(qint64 value)
{
    return fromScaled(value, 0);
}

std::optional<Decimal> Decimal::parse(QStringView text, QChar separator)
{
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        d.negative = text[i++] == u'-';
    bool separado = false;
    int digitos = 0;
    int casas = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == separator && !separado) {
            separado = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digitos;
        if (d.count == 0 && c == u'0') {
            // Leading zeros carry no digit.
        } else if (d.count < kMaxDigits) {
            d.digits[std::size_t(d.count++)] = char(c.unicode());
        } else {
            return std::nullopt;
        }
        if (separado)
            ++casas;
    }
    if (digitos == 0)
        return std::nullopt;
    d.exponent = -casas;
    d.normalize();
    return d;
}

char Decimal::digitAt(int power) const
{
    const long index = long(exponent) + count - 1 - power;
    return index >= 0 && index < count ? digits[std::size_t(index)] : '0';
}

void Decimal::round(int places)
{
    cutDigits(*this, places, true);
}

void Decimal::truncate(int places)
{
    cutDigits(*this, places, false);
}

std::optional<qint64> Decimal::toInt() const
{
    if (count == 0)
        return 0;
    if (exponent < 0 || count + exponent > 19)
        return std::nullopt;
    unsigned __int128 magnitude = 0;
    for (int i = 0; i < count; ++i)
        magnitude = magnitude * 10 + unsigned(digits[std::size_t(i)] - '0');
    for (int i = 0; i < exponent; ++i)
        magnitude *= 10;
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<qint64>::max());
    if (magnitude > limit + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return qint64(0 - static_cast<unsigned long long>(magnitude));
    return qint64(magnitude);
}

double Decimal::toDouble() const
{
    if (count == 0)
        return 0.0;
    char buffer[kMaxDigits + 16];
    std::memcpy(buffer, digits.data(), std::size_t(count));
    char* p = buffer + count;
    *p++ = 'e';
    p = std::to_chars(p, buffer + sizeof buffer, exponent).ptr;
    double value = 0;
    const auto result = std::from_chars(buffer, p, value);
    if (result.ec == std::errc::result_out_of_range)
        value = exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

QString Decimal::toText(QChar separator) const
{
    if (count == 0)
        return QStringLiteral("0");
    QString text;
    if (negative)
        text += u'-';
    const int inteiros = integerDigits();
    if (inteiros <= 0)
        text += u'0';
    for (int power = inteiros - 1; power >= 0; --power)
        text += QLatin1Char(digitAt(power));
    if (exponent < 0) {
        text += separator;
        for (int power = -1; power >= exponent; --power)
            text += QLatin1Char(digitAt(power));
    }
    return text;
}

Decimal operator+(const Decimal& x, const Decimal& y)
{
    const int exponent = std::min(x.exponent, y.exponent);
    if (!alinhaveis(x, y, exponent))
        return Decimal::fromDouble(x.toDouble() + y.toDouble());
    const __int128 a = x.negative ? -scaled(x, exponent) : scaled(x, exponent);
    const __int128 b = y.negative ? -scaled(y, exponent) : scaled(y, exponent);
    return fromScaled(a + b, exponent);
}

Decimal modulo(const Decimal& x, const Decimal& y)
{
    // Aligned on the smaller exponent the remainder is exact: MOD(0.3, 0.1) is 0, not the
    // 0.09999... of fmod.
    if (y.count == 0)
        return x;
    const int exponent = std::min(x.exponent, y.exponent);
    if (!alinhaveis(x, y, exponent))
        return Decimal::fromDouble(std::fmod(x.toDouble(), y.toDouble()));
    const __int128 remainder = scaled(x, exponent) % scaled(y, exponent);
    return fromScaled(x.negative ? -remainder : remainder, exponent);
}

} // namespace platform
