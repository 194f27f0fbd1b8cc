#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace db {

struct SessionContext;
struct NlsSettings;

// Registers, on one SQLite connection, the scalar functions that statements written for Oracle
// use, with Oracle's semantics (empty text is NULL, 1-based SUBSTR, Unicode UPPER/LOWER, ...).
// `session` must outlive the connection.
void registerOracleFunctions(sqlite3* handle, SessionContext* session);

// An error with Oracle's message text ("ORA-01722: invalid number"), raised by the conversions
// below and by emulated database routines.
class OracleError : public std::runtime_error
{
public:
    explicit OracleError(const char* message) : std::runtime_error(message) {}
    explicit OracleError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The conversions behind the SQL functions, for C++ code that must produce the same text as the
// database would. All of them throw OracleError where Oracle raises an error.

// Oracle's implicit NUMBER -> text: no trailing zeros, no leading zero before the decimal
// separator (0.5 -> ",5"), the decimal separator of `nls`.
QString oracleNumberText(double value, const NlsSettings& nls);

// TO_CHAR(number, mask): elements 9 0 . , D G and FM. An overflow gives '#' characters. An
// empty mask gives the implicit conversion above.
QString oracleToCharNumber(double value, const QString& mask, const NlsSettings& nls);

// TO_CHAR(date, mask): YYYY YY Y RRRR MM DD DDD HH24 HH HH12 MI SS AM PM FM, "quoted text" and
// the punctuation - / , . ; : and blank. An empty mask uses the NLS date format.
QString oracleToCharDate(const QDateTime& value, const QString& mask, const NlsSettings& nls);

// TO_CHAR of any value: dates (QDate, QDateTime, or text in the storage format) and numbers
// with the mask (or, when it is empty, as the implicit conversions write them); text as it is
// without a mask, read as a number with one. A null value gives a null QString.
QString oracleToChar(const QVariant& value, const QString& mask, const NlsSettings& nls);

// TO_DATE(text, mask): DD MM YYYY RRRR YY HH24 MI SS in any letter case. Elements missing at the
// end of the text take Oracle's defaults (time 00:00:00). An empty mask means "DD/MM/YYYY";
// text in the storage format is accepted whatever the mask. An empty text gives an invalid
// QDateTime.
QDateTime oracleToDate(const QString& text, const QString& mask);

// Text in the storage format ("YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD", or with fractional seconds
// as SYSTIMESTAMP writes them) as a date-time; nullopt for anything else.
std::optional<QDateTime> parseStorageDateTime(const QString& text);

} // namespace db
