/*
 * Turns a data set into a sheet for a spreadsheet, in two ways: one picks a cell's type from the
 * field's declared type, the other from what the field's text parses as. Both open a closed data
 * set, lay out the columns, then hand eachRow a lambda that appends one list of cells per row in
 * column order. The data set stays open afterwards.
 */
#include "forms/relatorio_planilha.h"

#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"

#include <algorithm>

namespace forms {

namespace {

constexpr double kDefaultWidth = 8.43; // the spreadsheet's own column width, in characters

// Walks the rows from the first with the bound controls held still, and comes back to the row
// that was current.
template <typename Row> void eachRow(db::DataSet& data, Row row)
{
    if (!data.active())
        data.open();
    // Taken before the walk moves the cursor. When it is negative there is no move back, and the
    // cursor stays where the walk ended.
    const int current = data.recNo();
    data.disableControls();
    try {
        for (data.first(); !data.eof(); data.next())
            row();
    } catch (...) {
        // A failure in a row callback still restores the row and enables the controls before it
        // goes on to the caller.
        if (current >= 0)
            data.moveTo(current);
        data.enableControls();
        throw;
    }
    if (current >= 0)
        data.moveTo(current);
    data.enableControls();
}

} // namespace

desktop::Sheet sheetByFieldKind(db::DataSet& data)
{
    desktop::Sheet sheet;
    sheet.name = QStringLiteral("Relatório");
    if (!data.active())
        data.open();
    for (int i = 0; i < data.fieldCount(); ++i) {
        const db::Field& field = data.fields(i);
        sheet.columns.append({field.displayName(),
                              field.dataType() == db::FieldType::Integer ? QStringLiteral("0") : QString()});
    }
    eachRow(data, [&] {
        QVariantList cells;
        for (int i = 0; i < data.fieldCount(); ++i) {
            const db::Field& field = data.fields(i);
            // Tested before the type, so a null gives an empty cell whatever the column's type.
            if (field.isNull())
                cells << QVariant();
            else if (field.dataType() == db::FieldType::Float)
                cells << field.asFloat();
            else if (field.dataType() == db::FieldType::Integer)
                cells << field.asInteger();
            else if (db::isDateKind(field.dataType()))
                cells << field.asDateTime();
            else
                cells << field.displayText();
        }
        sheet.rows << cells;
    });
    return sheet;
}

desktop::Sheet sheetByText(db::DataSet& data, int columns)
{
    const platform::FormatSettings& formats = platform::FormatSettings::instance();
    desktop::Sheet sheet;
    if (!data.active())
        data.open();
    // With 5 fields, 0 gives 5 columns, 3 gives 3 and 9 gives 5.
    const int count = columns <= 0 ? data.fieldCount() : std::min(columns, data.fieldCount());
    for (int i = 0; i < count; ++i) {
        const QString title = data.fields(i).displayName();
        // A 10-character title gives 13; a 4-character one would give 7, so the default 8.43
        // stands.
        sheet.columns.append({title, QString(), std::max(kDefaultWidth, double(title.size() + 3))});
    }
    eachRow(data, [&] {
        QVariantList cells;
        for (int i = 0; i < count; ++i) {
            const db::Field& field = data.fields(i);
            if (field.isNull()) {
                cells << QVariant();
                continue;
            }
            const QString text = field.asString();
            desktop::SheetColumn& column = sheet.columns[i];
            column.width = std::max(column.width, double(text.size() + 5));
            double number = 0;
            QDateTime date;
            // The number is tried first, so a text that reads both ways becomes a number.
            if (formats.parseFloat(text, number))
                cells << number;
            else if (formats.parseDate(text, date))
                cells << date;
            else
                cells << text;
        }
        sheet.rows << cells;
    });
    return sheet;
}

} // namespace forms
