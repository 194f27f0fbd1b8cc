#pragma once

#include "platform/ui/data_source.h"

#include <QFrame>
#include <QPointer>
#include <vector>

class QScrollBar;

namespace forms {

// A control grid: one panel per row of a data set, rowCount() panels on screen. The current row's
// panel holds the live data-aware controls (put them in panel() and register them with
// addControl); every other panel shows its row's values where those controls sit. A click on a
// panel makes its row the current one; the scroll bar moves through the rows.
class DBCtrlGrid : public QFrame
{
    Q_OBJECT
public:
    explicit DBCtrlGrid(QWidget* parent = nullptr);

    ui::DataSource* dataSource() const { return m_source; }
    void setDataSource(ui::DataSource* source);

    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows);

    QWidget* panel() const { return m_panel; }
    // The other rows show `fieldName`'s text where `control` sits on the panel.
    void addControl(QWidget* control, const QString& fieldName);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class RowView;
    struct Column
    {
        QPointer<QWidget> control;
        QString fieldName;
    };

    int panelHeight() const;
    int rowsInDataSet() const;
    void dataChanged();
    void relayout();
    void rowClicked(int slot);

    QPointer<ui::DataSource> m_source;
    QWidget* m_viewport;
    QWidget* m_panel;
    QScrollBar* m_scroll;
    std::vector<RowView*> m_views;
    std::vector<Column> m_columns;
    int m_rowCount = 8;
    int m_top = 0; // first row on screen
    bool m_scrolling = false;

    friend class RowView;
};

} // namespace forms
