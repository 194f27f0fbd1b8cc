#include "platform/desktop/grid_sheet.h"

#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"

#include <QHeaderView>
#include <QRegularExpression>

namespace desktop {

namespace {

// Display formats such as "#,0.00" read the same in a spreadsheet; anything else (literals,
// sections the spreadsheet would read otherwise) falls back to the general format.
QString numberFormatOf(const db::Field* field)
{
    static const QRegularExpression plain(QStringLiteral("^[#0,]*0[#0,]*(\\.0+)?$"));
    if (!field || !field->isNumeric())
        return {};
    return plain.match(field->displayFormat()).hasMatch() ? field->displayFormat() : QString();
}

} // namespace

Sheet sheetFromGrid(const ui::DBGrid& grid)
{
    Sheet sheet;
    const ui::DataSetModel& model = *grid.dataModel();
    const db::DataSet* dataSet = model.dataSet();
    const QHeaderView& header = *grid.horizontalHeader();

    struct Column
    {
        int logical;
        const db::Field* field;
        bool tick;
    };
    QList<Column> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || header.isSectionHidden(logical))
            continue;
        const db::Field* field = dataSet ? dataSet->findField(model.fieldNameAt(logical)) : nullptr;
        const bool tick = logical < model.columns().size() && model.columns().at(logical).tick;
        columns.append({logical, field, tick});
        sheet.columns.append(
            {model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString(), numberFormatOf(field)});
    }

    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantList values;
        values.reserve(columns.size());
        for (const Column& column : std::as_const(columns)) {
            const QModelIndex index = model.index(row, column.logical);
            const bool typed =
                column.field && (column.field->isNumeric() || db::isDateKind(column.field->dataType()));
            if (typed || column.tick)
                values.append(model.data(index, Qt::EditRole));
            else
                values.append(model.data(index, Qt::DisplayRole));
        }
        sheet.rows.append(values);
    }
    return sheet;
}

} // namespace desktop
