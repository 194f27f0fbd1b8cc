#pragma once

// Internal to the Oracle function library: the byte-level number and date machinery shared by the
// SQLite functions and the QString helpers of oracle_functions.h. Works on UTF-8 without Qt
// containers because the SQL functions run once per row.

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string>
#include <string_view>

class QChar;

namespace db {
struct NlsSettings;
}

namespace db::ora {

// One character of the NLS settings, encoded as UTF-8.
struct Utf8Char
{
    std::array<char, 4> bytes{};
    int size = 0;
    std::string_view view() const { return {bytes.data(), std::size_t(size)}; }
};
Utf8Char utf8Of(QChar c);

inline std::string_view utf8View(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// An exact decimal: (-1)^negative * digits * 10^exponent. Oracle NUMBER is decimal, so rounding,
// truncation and formatting work on decimal digits, never on the binary double.
struct Decimal
{
    static constexpr int kMaxDigits = 40;
    bool negative = false;
    int count = 0; // significant digits; 0 for zero
    int exponent = 0;
    std::array<char, kMaxDigits> digits{}; // '0'..'9', no leading or trailing zeros

    // A double is taken at 15 significant digits (all that it holds reliably), so that binary
    // noise from REAL arithmetic (4.35 * 100 = 434.99999999999994) does not surface as it never
    // would on NUMBER.
    static Decimal fromDouble(double value);
    static Decimal fromInt(qint64 value);

    bool isZero() const { return count == 0; }
    int integerDigits() const { return count + exponent; } // may be <= 0
    char digitAt(int power) const;                         // '0' outside the digits
    void round(int places);                                // half away from zero
    void truncate(int places);
    std::optional<qint64> toInt() const; // when integral and within qint64
    double toDouble() const;
    void normalize(); // strips leading and trailing zeros; zero gets no sign
};

// MOD with Oracle's sign rule (that of x); y must not be zero.
Decimal modulo(const Decimal& x, const Decimal& y);

// Text to number under the NLS decimal separator: blanks around, a sign, digits, one decimal
// separator, an exponent. No group separators. nullopt when the text is not a number.
std::optional<Decimal> parseNumber(std::string_view text, const Utf8Char& decimalSeparator);

// Oracle's implicit number -> text.
void appendNumberText(std::string& out, const Decimal& value, const Utf8Char& decimalSeparator);
// TO_CHAR(number, mask); throws OracleError ORA-01481 for an unsupported mask.
void appendToCharNumber(std::string& out, const Decimal& value, std::string_view mask,
                        const NlsSettings& nls);

struct DateTime
{
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

int daysInMonth(int year, int month);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and that followed by '.' and 1 to 9 digits.
std::optional<DateTime> parseStorage(std::string_view text);
// Only the full "YYYY-MM-DD HH:MM:SS" shape, the one DATE columns hold.
bool isStorageDateTime(std::string_view text);
void appendStorage(std::string& out, const DateTime& value);
void appendTimestamp(std::string& out, const DateTime& value); // storage shape plus ".zzz"
DateTime addMonths(const DateTime& value, qint64 months);
DateTime serverNow(bool withMilliseconds);

// TO_CHAR(date, mask); throws OracleError ORA-01821 for an unsupported element.
void appendToCharDate(std::string& out, const DateTime& value, std::string_view mask);
// TO_DATE(text, mask); throws OracleError with the error Oracle raises for the text or mask.
DateTime toDate(std::string_view text, std::string_view mask);

} // namespace db::ora
