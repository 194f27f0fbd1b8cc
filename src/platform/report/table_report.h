#pragma once

#include "platform/report/document.h"

#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageSize>

namespace db {
class DataSet;
}

namespace report {

// One column of a table report: a field's display text under a title. Widths in millimetres.
struct ReportColumn
{
    QString fieldName;
    QString title;
    double width = 30;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = false; // the whole text over as many lines as it needs (memo fields)
};

// A caption and its text on a line of its own under the title ("Empresa:" ...), found by name.
struct HeaderField
{
    QString name;
    QString caption;
    QString text;
};

// A banded listing of a data set's rows: on every page a title band (logo, title, header fields),
// the column titles and a footer (a text, the printing date, the page number); one detail band
// per row. Fill it in and build() a document from the rows.
class TableReport
{
public:
    TableReport();

    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};

    QString title;
    TextStyle titleStyle;
    QImage logo; // at the left of the title band when not null
    double logoWidth = 30;
    QList<HeaderField> headerFields;
    bool titleLine = true;

    QList<ReportColumn> columns;
    double columnGap = 1.5;
    TextStyle columnTitleStyle;
    QColor columnTitleFill; // invalid: no background
    TextStyle detailStyle;

    QString footerText;
    QString userCaption = QStringLiteral("Usuário:");
    QString userName; // beside the footer text, after its caption, when not empty
    QString printDateCaption = QStringLiteral("Emissão:");
    QString printDateFormat; // Qt pattern; the date and time format of the module by default
    QString pageCaption = QStringLiteral("Página:");
    QString pageCountSeparator; // " de ": the page number, this and the page count; empty: the number
    bool footerLine = true;
    QDateTime printedAt; // invalid: the moment build() runs

    HeaderField& headerField(const QString& name); // throws platform::Error naming it
    QPageLayout pageLayout() const;
    double contentWidth() const; // what the columns may use, in the current orientation
    double columnsWidth() const; // what they use, gaps included

    // Reads every row of `data` (opening it when closed) and gives the pages. The data set's
    // current row is where it was before.
    Document build(db::DataSet& data) const;
};

} // namespace report
