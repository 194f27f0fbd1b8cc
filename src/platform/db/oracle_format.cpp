#include "platform/db/oracle_format.h"

#include "platform/db/oracle_arithmetic.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/session_context.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace db::ora {

namespace {

constexpr const char* kInvalidNumberFormat = "ORA-01481: invalid number format model";
constexpr const char* kDateFormatNotRecognized = "ORA-01821: date format not recognized";

[[noreturn]] void raise(const char* message)
{
    throw OracleError(message);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char toUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct StringHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Masks come from a handful of literals and layout rows: each is parsed once per thread. A mask
// that fails to parse throws and is not cached.
template <class Parsed, Parsed (*parse)(std::string_view)> const Parsed& cachedMask(std::string_view mask)
{
    thread_local std::unordered_map<std::string, Parsed, StringHash, std::equal_to<>> cache;
    if (const auto it = cache.find(mask); it != cache.end())
        return it->second;
    Parsed parsed = parse(mask);
    if (cache.size() >= 256)
        cache.clear();
    return cache.emplace(std::string(mask), std::move(parsed)).first->second;
}

void appendInt(std::string& out, long long value, int width, bool fillMode)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const int length = int(end - buffer);
    if (!fillMode && length < width)
        out.append(std::size_t(width - length), '0');
    out.append(buffer, std::size_t(length));
}

} // namespace

Utf8Char utf8Of(QChar c)
{
    Utf8Char result;
    const char16_t code = c.unicode();
    if (code < 0x80) {
        result.bytes[0] = char(code);
        result.size = 1;
    } else if (code < 0x800) {
        result.bytes[0] = char(0xC0 | (code >> 6));
        result.bytes[1] = char(0x80 | (code & 0x3F));
        result.size = 2;
    } else {
        result.bytes[0] = char(0xE0 | (code >> 12));
        result.bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
        result.bytes[2] = char(0x80 | (code & 0x3F));
        result.size = 3;
    }
    return result;
}

std::optional<Decimal> parseNumber(std::string_view text, const Utf8Char& decimalSeparator)
{
    return parseDecimal(text, decimalSeparator.view());
}

void appendNumberText(std::string& out, const Decimal& value, const Utf8Char& decimalSeparator)
{
    if (value.isZero()) {
        out += '0';
        return;
    }
    if (value.negative)
        out += '-';
    const int integerDigits = value.integerDigits();
    // Oracle's TO_CHAR without a mask writes up to 64 characters in positional notation.
    const int positional = (value.negative ? 1 : 0) + std::max(integerDigits, 0) +
                           (value.exponent < 0 ? 1 + -value.exponent : 0);
    if (positional > 64) {
        // Too long for positional text: Oracle switches to scientific notation.
        out += value.digits[0];
        if (value.count > 1) {
            out += decimalSeparator.view();
            out.append(value.digits.data() + 1, std::size_t(value.count - 1));
        }
        const int exponent = integerDigits - 1;
        out += exponent < 0 ? "E-" : "E+";
        appendInt(out, std::abs(exponent), 2, false);
        return;
    }
    for (int power = integerDigits - 1; power >= 0; --power)
        out += value.digitAt(power);
    if (value.exponent < 0) {
        out += decimalSeparator.view();
        for (int power = -1; power >= value.exponent; --power)
            out += value.digitAt(power);
    }
}

namespace {

struct NumberMask
{
    bool fillMode = false;
    int width = 0;           // output characters, FM and the sign position not counted
    std::string integerPart; // '9', '0', ',' and 'G', left to right
    int integerDigits = 0;
    int alwaysShownIntegers = 0; // digits from the units leftwards shown even when zero ('0')
    char decimal = 0;            // '.', 'D' or none
    int fractionDigits = 0;
    int alwaysShownFractions = 0; // up to the last '0' of the fraction (matters under FM)
};

NumberMask parseNumberMask(std::string_view mask)
{
    NumberMask m;
    std::size_t i = 0;
    if (mask.size() >= 2 && toUpperAscii(mask[0]) == 'F' && toUpperAscii(mask[1]) == 'M') {
        m.fillMode = true;
        i = 2;
    }
    int firstZero = -1;
    for (; i < mask.size(); ++i) {
        const char c = toUpperAscii(mask[i]);
        if (c == '9' || c == '0') {
            if (m.decimal) {
                ++m.fractionDigits;
                if (c == '0')
                    m.alwaysShownFractions = m.fractionDigits;
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = m.integerDigits;
                ++m.integerDigits;
                m.integerPart += c;
            }
        } else if (c == ',' || c == 'G') {
            if (m.decimal || m.integerDigits == 0)
                raise(kInvalidNumberFormat);
            m.integerPart += c;
        } else if (c == '.' || c == 'D') {
            if (m.decimal)
                raise(kInvalidNumberFormat);
            m.decimal = c;
        } else {
            raise(kInvalidNumberFormat);
        }
        ++m.width;
    }
    if (m.integerDigits + m.fractionDigits == 0)
        raise(kInvalidNumberFormat);
    m.alwaysShownIntegers = firstZero < 0 ? 0 : m.integerDigits - firstZero;
    return m;
}

} // namespace

void appendToCharNumber(std::string& out, const Decimal& value, std::string_view mask, const NlsSettings& nls)
{
    const NumberMask& m = cachedMask<NumberMask, parseNumberMask>(mask);
    // The sign is the value's before rounding: Oracle writes -0.001 as "-0.00" too.
    const bool minus = value.negative;
    Decimal v = value;
    v.round(m.fractionDigits);
    const int integerLength = std::max(0, v.integerDigits());
    if (integerLength > m.integerDigits) {
        out.append(std::size_t(m.width + 1), '#');
        return;
    }
    int shownFractions = m.fractionDigits;
    if (m.fillMode) { // FM drops the trailing zeros that '9' positions would print
        shownFractions = m.alwaysShownFractions;
        for (int k = m.fractionDigits; k > shownFractions; --k) {
            if (v.digitAt(-k) != '0') {
                shownFractions = k;
                break;
            }
        }
    }
    int shownIntegers = std::max(integerLength, m.alwaysShownIntegers);
    if (shownIntegers == 0 && shownFractions == 0 && m.integerDigits > 0)
        shownIntegers = 1; // zero prints as "0", not as nothing

    bool signWritten = false;
    auto writeSign = [&] {
        if (signWritten)
            return;
        signWritten = true;
        if (minus)
            out += '-';
        else if (!m.fillMode)
            out += ' ';
    };
    const Utf8Char group = utf8Of(nls.groupSeparator);
    int power = m.integerDigits - 1;
    for (const char element : m.integerPart) {
        const bool isDigitElement = element == '9' || element == '0';
        // A group separator shows only when the digit on its left does.
        const bool shown = isDigitElement ? power < shownIntegers : power + 1 < shownIntegers;
        if (shown) {
            writeSign();
            if (isDigitElement)
                out += v.digitAt(power);
            else if (element == 'G')
                out += group.view();
            else
                out += ',';
        } else if (!m.fillMode) {
            out += ' ';
        }
        if (isDigitElement)
            --power;
    }
    if (m.decimal) {
        writeSign();
        if (m.decimal == 'D')
            out += utf8Of(nls.decimalSeparator).view();
        else
            out += '.';
        for (int k = 1; k <= shownFractions; ++k)
            out += v.digitAt(-k);
    }
    writeSign();
}

std::optional<Decimal> parseNumberWithMask(std::string_view text, std::string_view mask, const NlsSettings& nls)
{
    const NumberMask& m = cachedMask<NumberMask, parseNumberMask>(mask);
    const Utf8Char nlsDecimal = utf8Of(nls.decimalSeparator);
    const Utf8Char nlsGroup = utf8Of(nls.groupSeparator);
    const std::string_view decimal = m.decimal == 'D' ? nlsDecimal.view() : std::string_view(".");
    const bool nlsGroups = m.integerPart.find('G') != std::string::npos;
    const std::string_view group = nlsGroups ? nlsGroup.view() : std::string_view(",");
    const bool anyGroup = nlsGroups || m.integerPart.find(',') != std::string::npos;

    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // The text is read as the mask lays it out: its digits where the mask has them, its group
    // separators only where the mask allows them, a sign in front.
    std::string canonical;
    if (text.front() == '-' || text.front() == '+') {
        if (text.front() == '-')
            canonical += '-';
        text.remove_prefix(1);
    }
    int integers = 0, fractions = 0;
    bool inFraction = false;
    while (!text.empty()) {
        if (!inFraction && m.decimal && text.substr(0, decimal.size()) == decimal) {
            inFraction = true;
            canonical += '.';
            text.remove_prefix(decimal.size());
        } else if (!inFraction && anyGroup && integers > 0 && text.substr(0, group.size()) == group) {
            text.remove_prefix(group.size());
        } else if (isDigit(text.front())) {
            ++(inFraction ? fractions : integers);
            canonical += text.front();
            text.remove_prefix(1);
        } else {
            raise("ORA-01722: invalid number");
        }
    }
    if (integers > m.integerDigits || fractions > m.fractionDigits || integers + fractions == 0)
        raise("ORA-01722: invalid number");
    return parseNumber(canonical, utf8Of(QChar(u'.')));
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

namespace {

bool readFixed(std::string_view text, std::size_t at, int length, int& value)
{
    value = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[at + std::size_t(i)];
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

std::optional<DateTime> parseStorage(std::string_view text)
{
    const std::size_t n = text.size();
    if (n != 10 && n != 19 && (n < 21 || n > 29))
        return std::nullopt;
    DateTime d;
    if (!readFixed(text, 0, 4, d.year) || text[4] != '-' || !readFixed(text, 5, 2, d.month) ||
        text[7] != '-' || !readFixed(text, 8, 2, d.day))
        return std::nullopt;
    if (n > 10) {
        if (text[10] != ' ' || !readFixed(text, 11, 2, d.hour) || text[13] != ':' ||
            !readFixed(text, 14, 2, d.minute) || text[16] != ':' || !readFixed(text, 17, 2, d.second))
            return std::nullopt;
        if (n > 19) {
            if (text[19] != '.')
                return std::nullopt;
            int scale = 100;
            for (std::size_t i = 20; i < n; ++i) {
                if (!isDigit(text[i]))
                    return std::nullopt;
                d.msec += (text[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) ||
        d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

bool isStorageDateTime(std::string_view text)
{
    return text.size() == 19 && parseStorage(text).has_value();
}

void appendStorage(std::string& out, const DateTime& value)
{
    appendInt(out, value.year, 4, false);
    out += '-';
    appendInt(out, value.month, 2, false);
    out += '-';
    appendInt(out, value.day, 2, false);
    out += ' ';
    appendInt(out, value.hour, 2, false);
    out += ':';
    appendInt(out, value.minute, 2, false);
    out += ':';
    appendInt(out, value.second, 2, false);
}

void appendTimestamp(std::string& out, const DateTime& value)
{
    appendStorage(out, value);
    out += '.';
    appendInt(out, value.msec, 3, false);
}

DateTime addMonths(const DateTime& value, qint64 months)
{
    months = std::clamp<qint64>(months, -200000, 200000);
    const qint64 total = qint64(value.year) * 12 + (value.month - 1) + months;
    const qint64 year = total / 12;
    if (year < 1 || year > 9999)
        raise("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    DateTime result = value;
    result.year = int(year);
    result.month = int(total % 12) + 1;
    const int lastDay = daysInMonth(result.year, result.month);
    // Oracle's end-of-month rule: the last day of a month maps to the last day of the other.
    result.day = value.day == daysInMonth(value.year, value.month) ? lastDay : std::min(value.day, lastDay);
    return result;
}

DateTime serverNow(bool withMilliseconds)
{
    const QDateTime now = withMilliseconds
                              ? QDateTime::currentDateTime().addSecs(ServerClock::offsetSeconds())
                              : ServerClock::now();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(),
            date.month(),
            date.day(),
            time.hour(),
            time.minute(),
            time.second(),
            withMilliseconds ? time.msec() : 0};
}

namespace {

enum class DateElement : char {
    Literal, // punctuation, matched loosely by TO_DATE
    Quoted,  // "text"
    Year4,   // YYYY
    Year4R,  // RRRR: like YYYY, with the RR century rule for two-digit input
    Year2,
    Year1,
    Month,
    Day,
    DayOfYear,
    Hour24,
    Hour12,
    Minute,
    Second,
    Meridian,
};

struct DateItem
{
    DateElement element;
    bool fillMode;
    char letterCase; // Meridian: 'U' upper, 'L' lower, 'C' capitalised
    std::string text;
};

using DateMask = std::vector<DateItem>;

bool isPunctuation(char c)
{
    return c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ';
}

DateMask parseDateMask(std::string_view mask)
{
    struct Word
    {
        std::string_view word;
        std::optional<DateElement> element; // nullopt: FM
        bool supported;
    };
    // Longest first where one word starts another. The unsupported ones are listed so that they
    // fail instead of being read as a shorter element ("YYY" is not "YY" + "Y").
    static constexpr Word kWords[] = {
        {"FM", std::nullopt, true},          {"HH24", DateElement::Hour24, true},
        {"HH12", DateElement::Hour12, true}, {"HH", DateElement::Hour12, true},
        {"YYYY", DateElement::Year4, true},  {"YYY", DateElement::Year4, false},
        {"YY", DateElement::Year2, true},    {"Y", DateElement::Year1, true},
        {"RRRR", DateElement::Year4R, true}, {"MM", DateElement::Month, true},
        {"MI", DateElement::Minute, true},   {"DDD", DateElement::DayOfYear, true},
        {"DD", DateElement::Day, true},      {"SS", DateElement::Second, true},
        {"AM", DateElement::Meridian, true}, {"PM", DateElement::Meridian, true},
    };
    DateMask items;
    bool fillMode = false;
    std::size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        if (c == '"') {
            const std::size_t close = mask.find('"', i + 1);
            if (close == std::string_view::npos)
                raise(kDateFormatNotRecognized);
            items.push_back(
                {DateElement::Quoted, fillMode, 'U', std::string(mask.substr(i + 1, close - i - 1))});
            i = close + 1;
            continue;
        }
        if (isPunctuation(c)) {
            if (items.empty() || items.back().element != DateElement::Literal)
                items.push_back({DateElement::Literal, fillMode, 'U', {}});
            items.back().text += c;
            ++i;
            continue;
        }
        const Word* match = nullptr;
        for (const Word& w : kWords) {
            if (mask.size() - i < w.word.size())
                continue;
            bool equal = true;
            for (std::size_t k = 0; k < w.word.size() && equal; ++k)
                equal = toUpperAscii(mask[i + k]) == w.word[k];
            if (equal) {
                match = &w;
                break;
            }
        }
        if (!match || !match->supported)
            raise(kDateFormatNotRecognized);
        if (!match->element) {
            fillMode = !fillMode;
        } else {
            char letterCase = 'U';
            if (*match->element == DateElement::Meridian) {
                if (mask[i] >= 'a' && mask[i] <= 'z')
                    letterCase = 'L';
                else if (mask[i + 1] >= 'a' && mask[i + 1] <= 'z')
                    letterCase = 'C';
            }
            items.push_back({*match->element, fillMode, letterCase, {}});
        }
        i += match->word.size();
    }
    return items;
}

int dayOfYear(const DateTime& value)
{
    int days = value.day;
    for (int month = 1; month < value.month; ++month)
        days += daysInMonth(value.year, month);
    return days;
}

} // namespace

void appendToCharDate(std::string& out, const DateTime& value, std::string_view mask)
{
    for (const DateItem& item : cachedMask<DateMask, parseDateMask>(mask)) {
        const bool fm = item.fillMode;
        switch (item.element) {
        case DateElement::Literal:
        case DateElement::Quoted:
            out += item.text;
            break;
        case DateElement::Year4:
        case DateElement::Year4R:
            appendInt(out, value.year, 4, fm);
            break;
        case DateElement::Year2:
            appendInt(out, value.year % 100, 2, fm);
            break;
        case DateElement::Year1:
            appendInt(out, value.year % 10, 1, fm);
            break;
        case DateElement::Month:
            appendInt(out, value.month, 2, fm);
            break;
        case DateElement::Day:
            appendInt(out, value.day, 2, fm);
            break;
        case DateElement::DayOfYear:
            appendInt(out, dayOfYear(value), 3, fm);
            break;
        case DateElement::Hour24:
            appendInt(out, value.hour, 2, fm);
            break;
        case DateElement::Hour12:
            appendInt(out, value.hour % 12 == 0 ? 12 : value.hour % 12, 2, fm);
            break;
        case DateElement::Minute:
            appendInt(out, value.minute, 2, fm);
            break;
        case DateElement::Second:
            appendInt(out, value.second, 2, fm);
            break;
        case DateElement::Meridian: {
            const bool pm = value.hour >= 12;
            if (item.letterCase == 'L')
                out += pm ? "pm" : "am";
            else if (item.letterCase == 'C')
                out += pm ? "Pm" : "Am";
            else
                out += pm ? "PM" : "AM";
            break;
        }
        }
    }
}

DateTime toDate(std::string_view text, std::string_view mask)
{
    const DateMask& items = cachedMask<DateMask, parseDateMask>(mask);
    enum Field : unsigned {
        YearField = 1,
        MonthField = 2,
        DayField = 4,
        HourField = 8,
        MinuteField = 16,
        SecondField = 32
    };
    unsigned seen = 0;
    DateTime result;
    std::optional<DateTime> now; // for the parts the text leaves out
    auto current = [&]() -> const DateTime& {
        if (!now)
            now = serverNow(false);
        return *now;
    };
    std::size_t p = 0;
    const std::size_t n = text.size();
    // Separators in the mask match any run of punctuation or blanks, or none before a digit.
    auto isSeparator = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !std::isalnum(c); };

    // The mask alone decides these errors, whatever the text holds.
    unsigned maskFields = 0;
    for (const DateItem& item : items) {
        unsigned field = 0;
        switch (item.element) {
        case DateElement::Literal:
        case DateElement::Quoted:
            continue;
        case DateElement::Year4:
        case DateElement::Year4R:
        case DateElement::Year2:
            field = YearField;
            break;
        case DateElement::Month:
            field = MonthField;
            break;
        case DateElement::Day:
            field = DayField;
            break;
        case DateElement::Hour24:
            field = HourField;
            break;
        case DateElement::Minute:
            field = MinuteField;
            break;
        case DateElement::Second:
            field = SecondField;
            break;
        default:
            raise(kDateFormatNotRecognized);
        }
        if (maskFields & field) {
            raise(field == YearField ? "ORA-01812: year may only be specified once"
                                     : "ORA-01810: format code appears twice");
        }
        maskFields |= field;
    }

    for (std::size_t k = 0; k < items.size(); ++k) {
        const DateItem& item = items[k];
        if (item.element == DateElement::Literal) {
            const std::size_t start = p;
            while (p < n && isSeparator(text[p]))
                ++p;
            if (p == start && p < n && !isDigit(text[p]))
                raise("ORA-01861: literal does not match format string");
            continue;
        }
        if (item.element == DateElement::Quoted) {
            if (p >= n)
                continue;
            const std::string_view literal = item.text;
            bool equal = n - p >= literal.size();
            for (std::size_t i = 0; i < literal.size() && equal; ++i)
                equal = toUpperAscii(text[p + i]) == toUpperAscii(literal[i]);
            if (!equal)
                raise("ORA-01861: literal does not match format string");
            p += literal.size();
            continue;
        }
        const int width = item.element == DateElement::Year4 || item.element == DateElement::Year4R ? 4 : 2;
        while (p < n && text[p] == ' ')
            ++p;
        if (p >= n)
            continue; // elements missing at the end take their defaults
        // YY is read as YYYY when the text holds a four-digit year there (Oracle's alternative
        // element), but not when another number element follows directly ("YYMMDD").
        const int maxDigits = item.element == DateElement::Year2 &&
                                      (k + 1 == items.size() || items[k + 1].element == DateElement::Literal)
                                  ? 4
                                  : width;
        int digits = 0;
        int value = 0;
        while (p < n && digits < maxDigits && isDigit(text[p])) {
            value = value * 10 + (text[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0)
            raise("ORA-01858: a non-numeric character was found where a numeric was expected");
        switch (item.element) {
        case DateElement::Year4:
        case DateElement::Year4R:
        case DateElement::Year2:
            if (digits <= 2 && item.element == DateElement::Year2) {
                value += current().year / 100 * 100;
            } else if (digits <= 2 && item.element == DateElement::Year4R) {
                const int century = current().year / 100 * 100;
                const bool currentLow = current().year % 100 < 50;
                if (value < 50)
                    value += currentLow ? century : century + 100;
                else
                    value += currentLow ? century - 100 : century;
            }
            if (value == 0)
                raise("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
            result.year = value;
            seen |= YearField;
            break;
        case DateElement::Month:
            if (value < 1 || value > 12)
                raise("ORA-01843: not a valid month");
            result.month = value;
            seen |= MonthField;
            break;
        case DateElement::Day:
            if (value < 1 || value > 31)
                raise("ORA-01847: day of month must be between 1 and last day of month");
            result.day = value;
            seen |= DayField;
            break;
        case DateElement::Hour24:
            if (value > 23)
                raise("ORA-01850: hour must be between 0 and 23");
            result.hour = value;
            break;
        case DateElement::Minute:
            if (value > 59)
                raise("ORA-01851: minutes must be between 0 and 59");
            result.minute = value;
            break;
        case DateElement::Second:
            if (value > 59)
                raise("ORA-01852: seconds must be between 0 and 59");
            result.second = value;
            break;
        default:
            break;
        }
    }
    while (p < n && isBlank(text[p]))
        ++p;
    if (p < n)
        raise("ORA-01830: date format picture ends before converting entire input string");
    // Oracle's defaults: the current year and month, the first day, midnight.
    if (!(seen & YearField))
        result.year = current().year;
    if (!(seen & MonthField))
        result.month = current().month;
    if (result.day > daysInMonth(result.year, result.month))
        raise("ORA-01839: date not valid for month specified");
    return result;
}

} // namespace db::ora

namespace db {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

ora::DateTime toParts(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

QDateTime fromParts(const ora::DateTime& value)
{
    return QDateTime(QDate(value.year, value.month, value.day),
                     QTime(value.hour, value.minute, value.second, value.msec));
}

QString numberToChar(const ora::Decimal& value, const QString& mask, const NlsSettings& nls)
{
    std::string out;
    if (mask.isEmpty())
        ora::appendNumberText(out, value, ora::utf8Of(nls.decimalSeparator));
    else
        ora::appendToCharNumber(out, value, ora::utf8View(mask.toUtf8()), nls);
    return fromUtf8(out);
}

QString dateToChar(const ora::DateTime& value, const QString& mask, const NlsSettings& nls)
{
    std::string out;
    ora::appendToCharDate(out, value, ora::utf8View((mask.isEmpty() ? nls.dateFormat : mask).toUtf8()));
    return fromUtf8(out);
}

QString nonFiniteText(double value)
{
    return std::isnan(value) ? QStringLiteral("Nan")
           : value > 0       ? QStringLiteral("Inf")
                             : QStringLiteral("-Inf");
}

} // namespace

QString oracleNumberText(double value, const NlsSettings& nls)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    return numberToChar(ora::Decimal::fromDouble(value), {}, nls);
}

QString oracleToCharNumber(double value, const QString& mask, const NlsSettings& nls)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    return numberToChar(ora::Decimal::fromDouble(value), mask, nls);
}

QString oracleToCharDate(const QDateTime& value, const QString& mask, const NlsSettings& nls)
{
    if (!value.isValid())
        return {};
    return dateToChar(toParts(value), mask, nls);
}

QString oracleToChar(const QVariant& value, const QString& mask, const NlsSettings& nls)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return oracleToCharDate(value.toDateTime(), mask, nls);
    case QMetaType::QDate:
        return oracleToCharDate(value.toDate().startOfDay(), mask, nls);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return numberToChar(ora::Decimal::fromInt(value.toLongLong()), mask, nls);
    case QMetaType::ULongLong:
        return numberToChar(*ora::parseDecimal(std::to_string(value.toULongLong()), "."), mask, nls);
    case QMetaType::Double:
    case QMetaType::Float:
        return oracleToCharNumber(value.toDouble(), mask, nls);
    default:
        break;
    }
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    if (const auto date = ora::parseStorage(ora::utf8View(utf8)))
        return dateToChar(*date, mask, nls);
    if (mask.isEmpty())
        return text;
    const auto number = ora::parseNumber(ora::utf8View(utf8), ora::utf8Of(nls.decimalSeparator));
    if (!number)
        throw OracleError("ORA-01722: invalid number");
    return numberToChar(*number, mask, nls);
}

QDateTime oracleToDate(const QString& text, const QString& mask)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    if (const auto date = ora::parseStorage(ora::utf8View(utf8)))
        return fromParts(*date);
    const QByteArray maskUtf8 = mask.isEmpty() ? NlsSettings{}.dateFormat.toUtf8() : mask.toUtf8();
    return fromParts(ora::toDate(ora::utf8View(utf8), ora::utf8View(maskUtf8)));
}

std::optional<QDateTime> parseStorageDateTime(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (const auto date = ora::parseStorage(ora::utf8View(utf8)))
        return fromParts(*date);
    return std::nullopt;
}

} // namespace db
