/*
 * Turns the grid's present look into the columns of a table report. CriaRelatorio walks the
 * headers from left to right, matches each visible one to a data set field and keeps it if the
 * page has room. No rows are read here.
 */
#include "forms/U_Listagem5.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"

#include <QHeaderView>

namespace {
// Grid widths are screen pixels at the resolution the listings were designed on.
constexpr double kMmPorPixel = 25.4 / 96.0;
} // namespace

TF_Listagem5::TF_Listagem5(QObject* parent) : TF_Relatorio_Default5(parent)
{
    setObjectName(QStringLiteral("F_Listagem5"));
    QRShape2.Enabled = false;
    ShapeRodape.Enabled = false;
}

void TF_Listagem5::CriaRelatorio(ui::DBGrid* Grid)
{
    db::DataSet* dados = Grid && Grid->dataSource() ? Grid->dataSource()->dataSet() : nullptr;
    if (!dados)
        return;
    DataSet = dados;
    report::TableReport& relatorio = layout();
    relatorio.columnTitleFill = ColumnHeaderBand1.Color;

    const QHeaderView* titulos = Grid->horizontalHeader();
    for (int posicao = 0; posicao < titulos->count(); ++posicao) {
        // The position is the place on screen, the logical index the model's column; they differ
        // once columns have been moved.
        const int coluna = titulos->logicalIndex(posicao);
        if (titulos->isSectionHidden(coluna))
            continue;
        const db::Field* campo = dados->findField(Grid->dataModel()->fieldNameAt(coluna));
        if (!campo)
            continue;
        report::ReportColumn item;
        item.fieldName = campo->fieldName();
        item.title = Grid->dataModel()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
        // At 96 pixels to the inch, a column 120 pixels wide becomes 31.75 mm.
        item.width = Grid->columnWidth(coluna) * kMmPorPixel;
        item.alignment = campo->isNumeric() ? Qt::AlignRight : Qt::AlignLeft;
        relatorio.columns << item;

        // The column is added first so that the sum includes it. After a removal the loop goes on,
        // so a narrower column further right may still fit, and the page stays in landscape.
        if (relatorio.columnsWidth() > relatorio.contentWidth() &&
            relatorio.orientation == QPageLayout::Portrait)
            relatorio.orientation = QPageLayout::Landscape;
        if (relatorio.columnsWidth() > relatorio.contentWidth())
            relatorio.columns.removeLast();
    }
}
