#include "platform/db/oracle_arithmetic.h"

#include "platform/db/oracle_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace db::ora {

namespace {

using i128 = __int128;

constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kExactLimit = 9007199254740992.0; // 2^53
constexpr int kMaxScale = 15;
constexpr int kShortDigits = 15; // what a double holds of any decimal
// NUMBER's range: below 1E126 in magnitude, and nothing smaller than 1E-130 but zero.
constexpr int kMaxIntegerDigits = 126;
constexpr int kMinIntegerDigits = -129;

// 10^k for k from 0 to 38.
constexpr auto kPowersOfTen = [] {
    std::array<i128, 39> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k)
        p[k] = p[k - 1] * 10;
    return p;
}();

i128 power(int k)
{
    return kPowersOfTen[std::size_t(k)];
}

i128 magnitude(i128 v)
{
    return v < 0 ? -v : v;
}

[[noreturn]] void overflow()
{
    throw OracleError("ORA-01426: numeric overflow");
}

// --- exact decimals of any length: digits (most significant first) times 10^exponent ----------

struct Big
{
    bool negative = false;
    std::string digits; // '0'..'9'
    int exponent = 0;
};

void stripLeadingZeros(std::string& s)
{
    const std::size_t first = s.find_first_not_of('0');
    s.erase(0, first == std::string::npos ? s.size() : first);
}

Big bigOf(const Decimal& d)
{
    Big b;
    b.negative = d.negative;
    b.digits.assign(d.digits.data(), std::size_t(d.count));
    b.exponent = d.exponent;
    return b;
}

Big bigOf(i128 mantissa, int scale)
{
    Big b;
    b.negative = mantissa < 0;
    unsigned __int128 m = mantissa < 0 ? 0 - static_cast<unsigned __int128>(mantissa) : mantissa;
    while (m > 0) {
        b.digits.push_back(char('0' + int(m % 10)));
        m /= 10;
    }
    std::reverse(b.digits.begin(), b.digits.end());
    b.exponent = -scale;
    return b;
}

// Oracle keeps 20 base-100 digits: 40 decimal digits when the first base-100 digit holds two of
// them, 39 when it holds one (the number of digits before the point is odd).
int oraclePrecision(int integerDigits)
{
    return (integerDigits % 2 + 2) % 2 == 0 ? 40 : 39;
}

// Rounded half away from zero to Oracle's precision, within NUMBER's range.
Decimal decimalOf(Big b)
{
    stripLeadingZeros(b.digits);
    Decimal d;
    if (b.digits.empty())
        return d;
    int length = int(b.digits.size());
    const int keep = oraclePrecision(length + b.exponent);
    if (length > keep) {
        const bool up = b.digits[std::size_t(keep)] >= '5';
        b.exponent += length - keep;
        b.digits.resize(std::size_t(keep));
        length = keep;
        if (up) {
            int i = length - 1;
            while (i >= 0 && b.digits[std::size_t(i)] == '9')
                b.digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++b.digits[std::size_t(i)];
            } else { // 99.9 -> 100
                b.digits.insert(b.digits.begin(), '1');
                b.digits.pop_back();
                ++b.exponent;
            }
        }
    }
    while (!b.digits.empty() && b.digits.back() == '0') {
        b.digits.pop_back();
        ++b.exponent;
    }
    const int integerDigits = int(b.digits.size()) + b.exponent;
    if (integerDigits > kMaxIntegerDigits)
        overflow();
    if (integerDigits < kMinIntegerDigits)
        return d;
    d.negative = b.negative;
    d.count = int(b.digits.size());
    std::memcpy(d.digits.data(), b.digits.data(), b.digits.size());
    d.exponent = b.exponent;
    return d;
}

// Magnitudes of two digit strings of one length.
int compareAligned(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// |a| - |b| for |a| >= |b|, both of one length.
std::string subtractAligned(const std::string& a, const std::string& b)
{
    std::string out(a.size(), '0');
    int borrow = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        int d = (a[i] - '0') - (b[i] - '0') - borrow;
        borrow = d < 0;
        out[i] = char('0' + (d + 10) % 10);
    }
    return out;
}

Big addBig(const Big& x, const Big& y)
{
    const int exponent = std::min(x.exponent, y.exponent);
    std::string a = x.digits + std::string(std::size_t(x.exponent - exponent), '0');
    std::string b = y.digits + std::string(std::size_t(y.exponent - exponent), '0');
    const std::size_t length = std::max(a.size(), b.size()) + 1;
    a.insert(0, length - a.size(), '0');
    b.insert(0, length - b.size(), '0');
    Big out;
    out.exponent = exponent;
    if (x.negative == y.negative) {
        out.negative = x.negative;
        out.digits.assign(length, '0');
        int carry = 0;
        for (std::size_t i = length; i-- > 0;) {
            const int d = (a[i] - '0') + (b[i] - '0') + carry;
            carry = d / 10;
            out.digits[i] = char('0' + d % 10);
        }
        return out;
    }
    if (compareAligned(a, b) >= 0) {
        out.negative = x.negative;
        out.digits = subtractAligned(a, b);
    } else {
        out.negative = y.negative;
        out.digits = subtractAligned(b, a);
    }
    return out;
}

Big multiplyBig(const Big& x, const Big& y)
{
    std::vector<int> product(x.digits.size() + y.digits.size(), 0);
    for (std::size_t i = x.digits.size(); i-- > 0;)
        for (std::size_t j = y.digits.size(); j-- > 0;)
            product[i + j + 1] += (x.digits[i] - '0') * (y.digits[j] - '0');
    for (std::size_t k = product.size(); k-- > 1;) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    Big out;
    out.negative = x.negative != y.negative;
    out.exponent = x.exponent + y.exponent;
    for (const int d : product)
        out.digits.push_back(char('0' + d));
    return out;
}

// Whole numbers as digit strings without leading zeros.
int compareWhole(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return compareAligned(a, b);
}

std::string subtractWhole(const std::string& a, const std::string& b)
{
    std::string out = subtractAligned(a, std::string(a.size() - b.size(), '0') + b);
    stripLeadingZeros(out);
    return out;
}

// x / y with at least `significant` digits (truncated: the rounding looks at the last); `exact`
// tells whether nothing was left over.
Big divideBig(Big x, Big y, int significant, bool* exact = nullptr)
{
    stripLeadingZeros(x.digits);
    stripLeadingZeros(y.digits);
    Big out;
    out.negative = x.negative != y.negative;
    const int shift = std::max(0, int(y.digits.size()) - int(x.digits.size()) + significant + 1);
    const std::string dividend = x.digits + std::string(std::size_t(shift), '0');
    out.exponent = x.exponent - y.exponent - shift;
    std::string remainder;
    for (const char c : dividend) {
        remainder.push_back(c);
        stripLeadingZeros(remainder);
        int digit = 0;
        while (compareWhole(remainder, y.digits) >= 0) {
            remainder = subtractWhole(remainder, y.digits);
            ++digit;
        }
        out.digits.push_back(char('0' + digit));
    }
    if (exact)
        *exact = remainder.empty();
    return out;
}

// --- short decimals: 128-bit mantissas ---------------------------------------------------------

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
    if (v.isWide)
        return std::nullopt;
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
    if (magnitude(m) < power(kShortDigits) && k <= 22)
        return NumberValue::ofReal(double(qint64(m)) / kPowers[k]); // one rounding: the nearest double
    return canonical(decimalOf(bigOf(m, k)));
}

// The digits a sum keeps: a sign, then the digits, scaled by 10^-scale.
Big digitsOf(const std::string& kept, int scale)
{
    Big b;
    b.negative = kept.front() == '-';
    b.digits = kept.substr(1);
    b.exponent = -scale;
    return b;
}

// The exact digits of a number; nullopt for a REAL that is no short decimal.
std::optional<Big> exactBig(const NumberValue& v)
{
    if (const auto s = scaled(v))
        return bigOf(s->mantissa, s->scale);
    if (const auto d = exactDecimal(v))
        return bigOf(*d);
    return std::nullopt;
}

} // namespace

NumberValue canonical(Decimal exact)
{
    if (exact.count > oraclePrecision(exact.integerDigits()))
        exact = decimalOf(bigOf(exact));
    if (exact.integerDigits() > kMaxIntegerDigits)
        overflow();
    if (exact.count == 0 || exact.integerDigits() < kMinIntegerDigits)
        return NumberValue::ofInteger(0);
    if (const auto whole = exact.toInt())
        return NumberValue::ofInteger(*whole);
    if (exact.count <= kShortDigits)
        return NumberValue::ofReal(exact.toDouble());
    NumberValue n;
    n.isWide = true;
    n.wide = exact;
    return n;
}

std::optional<Decimal> exactDecimal(const NumberValue& n)
{
    if (n.isInteger)
        return Decimal::fromInt(n.integer);
    if (n.isWide)
        return n.wide;
    if (!std::isfinite(n.real))
        return std::nullopt;
    // A double stands for the shortest decimal of at most 15 digits that reads back as it.
    const Decimal d = Decimal::fromDouble(n.real);
    if (d.toDouble() == n.real)
        return d;
    return std::nullopt;
}

Decimal decimalFor(const NumberValue& n)
{
    if (const auto d = exactDecimal(n))
        return *d;
    return Decimal::fromDouble(n.real);
}

NumberValue add(const NumberValue& a, const NumberValue& b)
{
    if (a.isInteger && b.isInteger) {
        qint64 r;
        if (!__builtin_add_overflow(a.integer, b.integer, &r))
            return NumberValue::ofInteger(r);
    }
    const auto x = scaled(a);
    const auto y = scaled(b);
    if (x && y) {
        const int k = std::max(x->scale, y->scale);
        return fromScaled(x->mantissa * power(k - x->scale) + y->mantissa * power(k - y->scale), k);
    }
    const auto p = x ? std::optional<Big>(bigOf(x->mantissa, x->scale)) : exactBig(a);
    const auto q = y ? std::optional<Big>(bigOf(y->mantissa, y->scale)) : exactBig(b);
    if (!p || !q)
        return NumberValue::ofReal(a.toDouble() + b.toDouble());
    return canonical(decimalOf(addBig(*p, *q)));
}

NumberValue negate(const NumberValue& a)
{
    if (a.isInteger) {
        if (a.integer != std::numeric_limits<qint64>::min())
            return NumberValue::ofInteger(-a.integer);
        return canonical(decimalOf(bigOf(-i128(a.integer), 0)));
    }
    NumberValue n = a;
    if (n.isWide)
        n.wide.negative = !n.wide.negative;
    else
        n.real = -n.real;
    return n;
}

NumberValue subtract(const NumberValue& a, const NumberValue& b)
{
    return add(a, negate(b));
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
    if (x && y && magnitude(x->mantissa) < (i128(1) << 62) && magnitude(y->mantissa) < (i128(1) << 62))
        return fromScaled(x->mantissa * y->mantissa, x->scale + y->scale);
    const auto p = x ? std::optional<Big>(bigOf(x->mantissa, x->scale)) : exactBig(a);
    const auto q = y ? std::optional<Big>(bigOf(y->mantissa, y->scale)) : exactBig(b);
    if (!p || !q)
        return NumberValue::ofReal(a.toDouble() * b.toDouble());
    return canonical(decimalOf(multiplyBig(*p, *q)));
}

std::optional<NumberValue> divide(const NumberValue& a, const NumberValue& b)
{
    if (!b.isWide && b.toDouble() == 0)
        return std::nullopt;
    const auto x = scaled(a);
    const auto y = scaled(b);
    if (x && y && magnitude(x->mantissa) < (i128(1) << 62) && magnitude(y->mantissa) < (i128(1) << 62)) {
        // (mx / 10^kx) / (my / 10^ky) = (mx * 10^ky) / (my * 10^kx): the whole part, then a few
        // digits at a time of what is left, until nothing is or Oracle's precision is passed.
        i128 numerator = x->mantissa * power(y->scale);
        i128 denominator = y->mantissa * power(x->scale);
        if (denominator < 0) {
            numerator = -numerator;
            denominator = -denominator;
        }
        int chunk = 0; // digits per step: what keeps the remainder times 10^chunk within 128 bits
        while (chunk < 18 && denominator < (i128(1) << 122) / power(chunk + 1))
            ++chunk;
        if (chunk > 0) {
            Big q = bigOf(numerator / denominator, 0);
            i128 rest = magnitude(numerator % denominator);
            q.negative = numerator < 0;
            const auto significant = [&q] {
                const std::size_t first = q.digits.find_first_not_of('0');
                return first == std::string::npos ? 0 : int(q.digits.size() - first);
            };
            while (rest != 0 && significant() <= 41) {
                rest *= power(chunk);
                const std::string digits = bigOf(rest / denominator, 0).digits;
                q.digits += std::string(std::size_t(chunk) - digits.size(), '0') + digits;
                q.exponent -= chunk;
                rest %= denominator;
            }
            return canonical(decimalOf(q));
        }
    }
    const auto p = x ? std::optional<Big>(bigOf(x->mantissa, x->scale)) : exactBig(a);
    const auto q = y ? std::optional<Big>(bigOf(y->mantissa, y->scale)) : exactBig(b);
    if (!p || !q)
        return NumberValue::ofReal(a.toDouble() / b.toDouble());
    return canonical(decimalOf(divideBig(*p, *q, 42)));
}

NumberValue modulo(const NumberValue& a, const NumberValue& b)
{
    if (a.isInteger && b.isInteger)
        return NumberValue::ofInteger(b.integer == -1 ? 0 : a.integer % b.integer);
    const auto x = exactBig(a);
    const auto y = exactBig(b);
    if (!x || !y)
        return NumberValue::ofReal(std::fmod(a.toDouble(), b.toDouble()));
    // Aligned on the smaller exponent the remainder of the whole numbers is exact: MOD(0.3, 0.1)
    // is 0, not the 0.09999... of fmod. Its sign is the dividend's.
    const int exponent = std::min(x->exponent, y->exponent);
    std::string dividend = x->digits + std::string(std::size_t(x->exponent - exponent), '0');
    std::string divisor = y->digits + std::string(std::size_t(y->exponent - exponent), '0');
    stripLeadingZeros(dividend);
    stripLeadingZeros(divisor);
    std::string remainder;
    for (const char c : dividend) {
        remainder.push_back(c);
        stripLeadingZeros(remainder);
        while (compareWhole(remainder, divisor) >= 0)
            remainder = subtractWhole(remainder, divisor);
    }
    Big r;
    r.negative = x->negative;
    r.digits = remainder;
    r.exponent = exponent;
    return canonical(decimalOf(r));
}

int compare(const NumberValue& a, const NumberValue& b)
{
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    if (!a.isWide && !b.isWide) {
        const double x = a.toDouble(), y = b.toDouble();
        if (!a.isInteger && !b.isInteger)
            return x < y ? -1 : x > y ? 1 : 0;
        // An integer beyond 2^53 against a double: the exact forms decide.
        if (std::fabs(x) < kExactLimit && std::fabs(y) < kExactLimit)
            return x < y ? -1 : x > y ? 1 : 0;
    }
    const auto x = exactDecimal(a);
    const auto y = exactDecimal(b);
    if (!x || !y) {
        const double p = a.toDouble(), q = b.toDouble();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    std::string kx, ky;
    appendOrderKey(kx, *x);
    appendOrderKey(ky, *y);
    const int c = kx.compare(ky); // as bytes: the keys' order is the numbers'
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::optional<Decimal> parseDecimal(std::string_view text, std::string_view separator)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    Big b;
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '-' || text[p] == '+'))
        b.negative = text[p++] == '-';
    bool anyDigit = false, fraction = false;
    long exponent = 0;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!(b.digits.empty() && c == '0'))
                b.digits.push_back(c);
            if (fraction)
                --exponent;
        } else if (!fraction && text.substr(p, separator.size()) == separator) {
            fraction = true;
            p += separator.size() - 1;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < text.size() && (text[p] == '-' || text[p] == '+'))
            negativeExponent = text[p++] == '-';
        if (p == text.size() || text[p] < '0' || text[p] > '9')
            return std::nullopt;
        long value = 0;
        for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
            value = std::min(value * 10 + (text[p] - '0'), 100000L);
        exponent += negativeExponent ? -value : value;
    }
    if (p != text.size())
        return std::nullopt;
    // Digits far past the precision only round: keep a few of them.
    if (b.digits.size() > 60) {
        exponent += long(b.digits.size()) - 60;
        b.digits.resize(60);
    }
    b.exponent = int(std::clamp(exponent, -100000L, 100000L));
    return decimalOf(b);
}

void appendOrderKey(std::string& key, const Decimal& d)
{
    key.append(kWideTag, kWideTagSize);
    if (d.count == 0) {
        key += char(0x02);
        return;
    }
    const int exponent = d.integerDigits() + 0x4000;
    if (d.negative) {
        key += char(0x01);
        const int complement = 0xFFFF - exponent;
        key += char(complement >> 8);
        key += char(complement & 0xFF);
        for (int i = 0; i < d.count; ++i)
            key += char('9' - d.digits[std::size_t(i)] + '0');
        key += char(0xFF); // longer sorts first among negatives: -1.23 < -1.2
    } else {
        key += char(0x03);
        key += char(exponent >> 8);
        key += char(exponent & 0xFF);
        key.append(d.digits.data(), std::size_t(d.count));
    }
}

QByteArray orderKey(const Decimal& d)
{
    std::string key;
    appendOrderKey(key, d);
    return QByteArray(key.data(), qsizetype(key.size()));
}

bool isWideBlob(const void* bytes, int size)
{
    return size > int(kWideTagSize) && bytes && std::memcmp(bytes, kWideTag, kWideTagSize) == 0;
}

std::optional<Decimal> decodeWideBlob(const void* bytes, int size)
{
    if (!isWideBlob(bytes, size))
        return std::nullopt;
    const auto* b = static_cast<const unsigned char*>(bytes) + kWideTagSize;
    const int n = size - int(kWideTagSize);
    Decimal d;
    if (b[0] == 0x02)
        return n == 1 ? std::optional<Decimal>(d) : std::nullopt;
    const bool negative = b[0] == 0x01;
    if ((!negative && b[0] != 0x03) || n < 4)
        return std::nullopt;
    const int stored = b[1] << 8 | b[2];
    const int exponent = (negative ? 0xFFFF - stored : stored) - 0x4000;
    const int digits = n - 3 - (negative ? 1 : 0);
    if (digits < 1 || digits > Decimal::kMaxDigits || (negative && b[n - 1] != 0xFF))
        return std::nullopt;
    d.negative = negative;
    for (int i = 0; i < digits; ++i) {
        const int c = negative ? '9' - b[3 + i] + '0' : b[3 + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        d.digits[std::size_t(i)] = char(c);
    }
    d.count = digits;
    d.exponent = exponent - digits;
    if (d.digits[0] == '0' || d.digits[std::size_t(digits - 1)] == '0')
        return std::nullopt;
    return d;
}

std::string plainText(const Decimal& d)
{
    if (d.count == 0)
        return "0";
    std::string out;
    if (d.negative)
        out += '-';
    const int integerDigits = d.integerDigits();
    if (integerDigits <= 0)
        out += '0';
    for (int p = integerDigits - 1; p >= 0; --p)
        out += d.digitAt(p);
    if (d.exponent < 0) {
        out += '.';
        for (int p = -1; p >= d.exponent; --p)
            out += d.digitAt(p);
    }
    return out;
}

// --- SUM and AVG -------------------------------------------------------------------------------

void DecimalSum::clear()
{
    delete m_digits;
    m_digits = nullptr;
}

void DecimalSum::accumulate(const NumberValue& v, int sign)
{
    if (m_inexact) {
        m_approximate += sign * (long double)v.toDouble();
        return;
    }
    if (!m_digits) {
        if (const auto s = scaled(v)) {
            i128 mantissa = m_mantissa;
            int scale = m_scale;
            if (s->scale > scale) {
                mantissa *= power(s->scale - scale);
                scale = s->scale;
            }
            mantissa += sign * s->mantissa * power(scale - s->scale);
            if (magnitude(mantissa) < power(36)) {
                m_mantissa = mantissa;
                m_scale = scale;
                return;
            }
        }
    }
    auto term = exactBig(v);
    if (!term) {
        // A double that is no short decimal: the sum is a double from here on.
        m_approximate = (long double)sum().toDouble() + sign * (long double)v.toDouble();
        clear();
        m_inexact = true;
        return;
    }
    // Past 36 digits, or a wide value: digits from here on.
    Big total = m_digits ? digitsOf(*m_digits, m_wideScale) : bigOf(m_mantissa, m_scale);
    if (!m_digits)
        m_digits = new std::string;
    if (sign < 0)
        term->negative = !term->negative;
    total = addBig(total, *term);
    stripLeadingZeros(total.digits);
    *m_digits = (total.negative ? "-" : "+") + total.digits;
    m_wideScale = -total.exponent;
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
    if (m_inexact)
        return NumberValue::ofReal(double(m_approximate));
    if (!m_digits)
        return fromScaled(m_mantissa, m_scale);
    return canonical(decimalOf(digitsOf(*m_digits, m_wideScale)));
}

NumberValue DecimalSum::average(qint64 count) const
{
    if (m_inexact)
        return NumberValue::ofReal(double(m_approximate / (long double)count));
    if (!m_digits)
        return *divide(fromScaled(m_mantissa, m_scale), NumberValue::ofInteger(count));
    return canonical(decimalOf(divideBig(digitsOf(*m_digits, m_wideScale), bigOf(count, 0), 42)));
}

} // namespace db::ora
