#pragma once

// Internal to the Oracle function library: the byte-level number and date machinery shared by the
// SQLite functions and the QString helpers of oracle_functions.h. Works on UTF-8 without Qt
// containers because the SQL functions run once per row.

#include "platform/core/decimal.h"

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

// Oracle NUMBER is decimal: rounding, truncation and formatting work on decimal digits.
using platform::Decimal;
using platform::modulo;

// Text to number under the NLS decimal separator: blanks around, a sign, digits, one decimal
// separator, an exponent. No group separators. nullopt when the text is not a number.
std::optional<Decimal> parseNumber(std::string_view text, const Utf8Char& decimalSeparator);

// Oracle's implicit number -> text.
void appendNumberText(std::string& out, const Decimal& value, const Utf8Char& decimalSeparator);
// TO_CHAR(number, mask); throws OracleError ORA-01481 for an unsupported mask.
void appendToCharNumber(std::string& out, const Decimal& value, std::string_view mask,
                        const NlsSettings& nls);

// TO_NUMBER(text, mask): the text as the mask lays it out (9 and 0 digits, D or '.' the decimal
// separator, G or ',' group separators, FM); ORA-01722 for text that does not fit it, ORA-01481 for
// a mask of other elements.
std::optional<Decimal> parseNumberWithMask(std::string_view text, std::string_view mask, const NlsSettings& nls);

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
