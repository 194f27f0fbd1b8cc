#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace platform {

// Process-wide number and date formats. Every formatting and parsing routine of the module goes
// through these, so results never depend on the workstation's locale.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy"); // Delphi-style pattern
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    static FormatSettings& instance();

    // Qt patterns (QDate::toString) equivalent to the Delphi-style ones above.
    QString qtShortDateFormat() const;
    QString qtDateTimeFormat() const;

    // Plain number text as the field and variant conversions give it: decimal separator, no
    // thousands separators, no trailing zeros ("1,5", "12").
    QString formatFloat(double value) const;
    // Parses text written with the decimal separator (a point is accepted too when no decimal
    // separator occurs); returns false on anything that is not a number.
    bool parseFloat(const QString& text, double& value) const;
    // As parseFloat, and also text typed the way a value with thousands separators shows
    // ("1.234.567,89", "7.100"): separators only between groups of three digits.
    bool parseGroupedFloat(const QString& text, double& value) const;
    // "#,0.00"-style display format, Delphi's FormatFloat rules for the sections we use.
    QString formatFloat(const QString& format, double value) const;

    QString formatDate(const QDate& date) const;
    QString formatDateTime(const QDateTime& dateTime) const; // date, and the time when not midnight
    bool parseDate(const QString& text, QDateTime& value) const;

    // A value as the variant-to-text conversion gives it: numbers as formatFloat, dates as
    // formatDate/formatDateTime, Booleans "True"/"False", null as an empty text.
    QString toText(const QVariant& value) const;
};

// Converts a Delphi-style date/time pattern ("dd/mm/yyyy hh:nn:ss") to Qt's ("dd/MM/yyyy HH:mm:ss").
QString delphiToQtDateTimePattern(const QString& pattern);

} // namespace platform
