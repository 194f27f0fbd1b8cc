#pragma once

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class StatementCache;

// NLS settings of an embedded-database session: what Oracle would take from NLS_NUMERIC_CHARACTERS
// and NLS_DATE_FORMAT. The ERP session uses decimal comma, group point and "DD/MM/YYYY".
struct NlsSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar groupSeparator = QLatin1Char('.');
    QString dateFormat = QStringLiteral("DD/MM/YYYY");
    // The day weeks start on (Qt's numbering, Monday 1 to Sunday 7), as NLS_TERRITORY gives it to
    // TRUNC and ROUND of a date by 'D', 'DY' or 'DAY': Sunday in Brazil.
    int firstDayOfWeek = 7;
};

// The embedded database's own clock: the local clock plus an offset, so that tests and the demo
// can put the "server" ahead of or behind the workstation.
class ServerClock
{
public:
    static QDateTime now();
    static void setOffsetSeconds(qint64 seconds);
    static qint64 offsetSeconds();
};

// What one embedded-database session (one SQLite connection) knows about itself. Emulated
// routines keep their package state in `packageState` (the current company, for example).
struct SessionContext
{
    QString user; // as Oracle reports USER: upper case
    NlsSettings nls;
    QString timeZone = QStringLiteral("-03:00");
    QHash<QString, QVariant> packageState;
    // The statements the emulated routines run, prepared once while the statement that calls them
    // runs (a routine called for every row of a list prepares its query once, not once a row).
    std::shared_ptr<StatementCache> routineStatements;
};

// The key of this desktop session (the machine and the process): the host and the module it
// loads share the process, so both name the start-up parameters they exchange by it, and two
// desktops starting at once on one database never read each other's.
QString desktopSessionKey();

// Storage format of dates in the embedded database.
inline constexpr const char* kDateTimeStorageFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace db
