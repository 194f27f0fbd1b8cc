/*
 * Shows a data set as a column of equal rows, with real controls only on the current one. That row
 * is covered by m_panel; the others are RowView widgets painting their values at the positions of
 * the panel's controls. m_top is the record in the first slot, so a slot shows record m_top plus
 * its number. Data changes, scrolling, resizing and clicks all end in relayout(), which places the
 * panel and the views and updates the scroll bar.
 */
#include "forms/db_ctrl_grid.h"

#include "platform/db/dataset.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace forms {

// A row that is not the current one: its values painted where the panel's controls sit.
class DBCtrlGrid::RowView : public QWidget
{
public:
    // The slot is fixed for life; the record is worked out at each painting. With m_top at 10,
    // slot 2 paints record 12, so scrolling needs only a repaint.
    RowView(DBCtrlGrid& grid, int slot) : QWidget(grid.m_viewport), m_grid(grid), m_slot(slot) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width(), height() - 1);
        db::DataSet* data = m_grid.m_source ? m_grid.m_source->dataSet() : nullptr;
        const int row = m_grid.m_top + m_slot;
        if (!data || !data->active() || row >= data->recordCount())
            return;
        painter.setPen(palette().color(QPalette::Text));
        for (const Column& column : m_grid.m_columns) {
            const db::Field* field = data->findField(column.fieldName);
            if (!column.control || !field)
                continue;
            // A control's geometry is relative to its parent. Since a view has the same size as
            // the panel, the position fits here as long as the control sits directly in the panel.
            const QRect place = column.control->geometry().adjusted(3, 0, -3, 0);
            QString text = field->displayTextOf(data->rowValueAt(row, field->index()));
            // A combo shows its item for the value (a column's title for its name, say).
            if (const auto* combo = qobject_cast<const ui::DBComboBox*>(column.control.data()))
                if (const int item = combo->indexOfValue(text.trimmed()); item >= 0)
                    text = combo->itemText(item);
            painter.drawText(place, int(Qt::AlignLeft | Qt::AlignVCenter), text);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grid.rowClicked(m_slot);
    }

private:
    DBCtrlGrid& m_grid;
    int m_slot;
};

DBCtrlGrid::DBCtrlGrid(QWidget* parent)
    : QFrame(parent), m_viewport(new QWidget(this)), m_panel(new QWidget(m_viewport)),
      m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::StyledPanel);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_viewport, 1);
    layout->addWidget(m_scroll);
    // Scrolling by the user moves only the visible section, not the current record; the panel is
    // hidden while its record is out of sight. The flag filters out the changes relayout() makes
    // itself.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scrolling)
            return;
        m_top = value;
        relayout();
    });
    setRowCount(m_rowCount);
}

void DBCtrlGrid::setDataSource(ui::DataSource* source)
{
    // The former source is disconnected first, or its changes would go on moving this grid. A null
    // source is allowed and leaves no rows.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &ui::DataSource::dataChange, this, &DBCtrlGrid::dataChanged);
        connect(source, &ui::DataSource::stateChange, this, &DBCtrlGrid::dataChanged);
        connect(source, &ui::DataSource::dataSetChanged, this, &DBCtrlGrid::dataChanged);
    }
    dataChanged();
}

// At least one row is kept. Views are added and removed only at the end, so a view's index in the
// list always equals its slot.
void DBCtrlGrid::setRowCount(int rows)
{
    m_rowCount = std::max(rows, 1);
    while (int(m_views.size()) > m_rowCount) {
        delete m_views.back();
        m_views.pop_back();
    }
    while (int(m_views.size()) < m_rowCount)
        m_views.push_back(new RowView(*this, int(m_views.size())));
    updateGeometry();
    relayout();
}

// Only records which field belongs to the control; putting the control into the panel is left to
// the caller.
void DBCtrlGrid::addControl(QWidget* control, const QString& fieldName)
{
    m_columns.push_back({control, fieldName});
    relayout();
}

int DBCtrlGrid::panelHeight() const
{
    return std::max(m_panel->sizeHint().height(), m_panel->minimumSizeHint().height()) + 4;
}

int DBCtrlGrid::rowsInDataSet() const
{
    const db::DataSet* data = m_source ? m_source->dataSet() : nullptr;
    return data && data->active() ? data->recordCount() : 0;
}

QSize DBCtrlGrid::sizeHint() const
{
    // The 2 pixels cover the layout's margins of 1 on each side.
    return {m_panel->sizeHint().width() + m_scroll->sizeHint().width() + 2, panelHeight() * m_rowCount + 2};
}

void DBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void DBCtrlGrid::dataChanged()
{
    // Keep the current row on screen.
    const db::DataSet* data = m_source ? m_source->dataSet() : nullptr;
    const int current = data && data->active() ? std::max(data->recNo(), 0) : 0;
    // Moves the section just far enough to include the current record. With 5 rows, m_top at 0 and
    // record 7 current, m_top becomes 3 and records 3 to 7 show.
    if (current < m_top)
        m_top = current;
    else if (current >= m_top + m_rowCount)
        m_top = current - m_rowCount + 1;
    // After deletions the section may reach past the end: with 6 records and 5 rows, m_top can be
    // 1 at most.
    m_top = std::clamp(m_top, 0, std::max(rowsInDataSet() - m_rowCount, 0));
    relayout();
}

void DBCtrlGrid::relayout()
{
    const int height = panelHeight();
    const int width = m_viewport->width();
    const int rows = rowsInDataSet();
    const db::DataSet* data = m_source ? m_source->dataSet() : nullptr;
    // An empty data set still offers the controls on the first panel: typing there adds a row.
    const int current = data && data->active() && data->recNo() >= 0 ? data->recNo() : 0;
    // Negative or beyond the last row when the current record is scrolled out of view; the panel
    // is then hidden.
    const int slot = current - m_top;

    m_panel->setGeometry(0, std::max(slot, 0) * height, width, height);
    // Applies the panel's layout now, because the views read the controls' geometry when they
    // paint.
    if (m_panel->layout())
        m_panel->layout()->activate();
    m_panel->setVisible(slot >= 0 && slot < m_rowCount);
    for (int i = 0; i < int(m_views.size()); ++i) {
        m_views[size_t(i)]->setGeometry(0, i * height, width, height);
        // Hides the view under the panel and those past the last record: with 3 records and 5
        // rows, slots 3 and 4 stay empty.
        m_views[size_t(i)]->setVisible(i != slot && m_top + i < rows);
        m_views[size_t(i)]->update();
    }

    // Setting the range or the value can emit valueChanged, which would change m_top and call
    // relayout() again from within.
    m_scrolling = true;
    // The highest value is the last possible m_top: 12 records in 5 rows give 0 to 7.
    m_scroll->setRange(0, std::max(rows - m_rowCount, 0));
    m_scroll->setPageStep(m_rowCount);
    m_scroll->setValue(m_top);
    m_scrolling = false;
}

void DBCtrlGrid::rowClicked(int slot)
{
    db::DataSet* data = m_source ? m_source->dataSet() : nullptr;
    if (!data || !data->active())
        return;
    // Worked out before the move, since moving the record can lead to dataChanged and a different
    // m_top.
    const int row = m_top + slot;
    ui::runGuarded([&] {
        if (row < data->recordCount())
            data->moveTo(row);
    });
    relayout();
}

} // namespace forms
