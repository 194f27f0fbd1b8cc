#include "platform/ui/db_grid.h"

#include "platform/db/dataset.h"
#include "platform/ui/data_source.h"
#include "platform/ui/guarded.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace ui {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Q_EMIT titleClick(column, m_model->fieldNameAt(column)); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fitTitles);
}

void DBGrid::fitTitles()
{
    // A title is never cut: a column narrower than its title widens (a wider one keeps its width).
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (columnWidth(i) < header->sectionSizeHint(i))
            setColumnWidth(i, header->sectionSizeHint(i));
}

void DBGrid::setDataSource(DataSource* dataSource)
{
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = dataSource;
    m_model->setDataSet(dataSource ? dataSource->dataSet() : nullptr);
    if (dataSource) {
        connect(dataSource, &DataSource::dataSetChanged, this,
                [this] { m_model->setDataSet(m_dataSource->dataSet()); });
        connect(dataSource, &DataSource::dataChange, this, [this](db::Field* field) {
            if (!field)
                followCursor();
        });
    }
    followCursor();
}

void DBGrid::setReadOnly(bool on)
{
    m_model->setReadOnly(on);
}

void DBGrid::followCursor()
{
    db::DataSet* ds = m_model->dataSet();
    if (!ds || !ds->active() || m_syncing)
        return;
    const int row = ds->recNo();
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    db::DataSet* ds = m_model->dataSet();
    if (m_syncing || !ds || !current.isValid() || current.row() == ds->recNo())
        return;
    m_syncing = true;
    runGuarded([&] { ds->moveTo(current.row()); });
    m_syncing = false;
    if (ds->recNo() != current.row())
        followCursor(); // the move was refused (a row that could not be posted)
}

int DBGrid::nextColumn(int column) const
{
    // The next one the user sees, from the last back to the first; hidden columns are passed over.
    const QHeaderView* header = horizontalHeader();
    const int count = header->count();
    const int from = column >= 0 ? header->visualIndex(column) : -1;
    for (int step = 1; step <= count; ++step) {
        const int candidate = header->logicalIndex((from + step) % count);
        if (!header->isSectionHidden(candidate))
            return candidate;
    }
    return column >= 0 ? column : 0;
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        m_model->columnCount() > 0) {
        const QModelIndex current = currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        setCurrentIndex(m_model->index(row, nextColumn(current.isValid() ? current.column() : -1)));
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace ui
