#include "platform/desktop/spreadsheet.h"

#include "platform/core/format_settings.h"

namespace desktop {

namespace {

// Spreadsheets count dates from 1900; earlier ones are written as text.
const QDate firstDate(1900, 3, 1);

// The settings' patterns are Delphi-style; spreadsheets read "mm" after hours as minutes, so
// only the explicit minute letter needs mapping.
QString formatCode(const QString& delphiPattern)
{
    QString code = delphiPattern;
    code.replace(QLatin1Char('n'), QLatin1Char('m'));
    code.replace(QLatin1Char('N'), QLatin1Char('m'));
    return code;
}

} // namespace

QDateTime cellDateTime(const QVariant& value)
{
    return value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
}

CellKind cellKind(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return CellKind::Empty;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
        return CellKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = cellDateTime(value);
        if (!dt.isValid() || dt.date() < firstDate)
            return CellKind::Text;
        return dt.time() == QTime(0, 0) ? CellKind::Date : CellKind::DateTime;
    }
    default:
        return cellText(value).isEmpty() ? CellKind::Empty : CellKind::Text;
    }
}

double dateSerial(const QDateTime& value)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(value.date());
    return double(days) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QString cellText(const QVariant& value)
{
    return platform::FormatSettings::instance().toText(value).left(maxCellText);
}

QString dateFormatCode()
{
    return formatCode(platform::FormatSettings::instance().shortDateFormat);
}

QString dateTimeFormatCode()
{
    const auto& settings = platform::FormatSettings::instance();
    return formatCode(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat);
}

} // namespace desktop
