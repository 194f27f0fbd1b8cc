#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace desktop {

struct SheetColumn
{
    QString title;
    QString numberFormat; // spreadsheet format code of the column's numbers; empty: general
    double width = 0;     // in characters (XLSX); 0: the program's default
};

// One sheet to export: a title row from the columns, then the rows. A cell is null (empty), a
// number (int, double...), a QDate or QDateTime (a date, with its time when not midnight), or
// anything else, written as its text.
struct Sheet
{
    QString name = QStringLiteral("Planilha1");
    QList<SheetColumn> columns;
    QList<QVariantList> rows;
};

enum class CellKind { Empty, Number, Date, DateTime, Text };

CellKind cellKind(const QVariant& value);
// Days since 1899-12-30 with the time as a fraction: the spreadsheet's date number.
double dateSerial(const QDateTime& value);
QDateTime cellDateTime(const QVariant& value);
// A cell's text, cut to what one cell holds (32,767 characters).
QString cellText(const QVariant& value);
// Date and date-time format codes from the process-wide format settings.
QString dateFormatCode();
QString dateTimeFormatCode();

constexpr int maxCellText = 32767;

} // namespace desktop
