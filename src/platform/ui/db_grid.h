#pragma once

#include "platform/ui/dataset_model.h"

#include <QTableView>

namespace ui {

class DataSource;

// A grid over a data source: its current row follows the data set's cursor and moving in the grid
// moves the cursor (posting a row in edit, as any move does). Enter moves to the next column
// shown, from the last back to the first.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    DataSource* dataSource() const { return m_dataSource; }
    void setDataSource(DataSource* dataSource);
    DataSetModel* dataModel() const { return m_model; }
    void setColumns(const QList<DataSetModel::ColumnDef>& columns) { m_model->setColumns(columns); }
    // A read-only grid takes no typing and no ticks; moving through the rows still works.
    bool isReadOnly() const { return m_model->readOnly(); }
    void setReadOnly(bool on);
    // A cell still being typed writes its text to its field, as leaving the cell does (a click on
    // a tool button takes no focus and leaves the cell open).
    void commitOpenEditor();

Q_SIGNALS:
    void titleClick(int column, const QString& fieldName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;

private:
    void followCursor();
    void fitTitles();
    void fitLater();
    int nextColumn(int column) const;

    DataSetModel* m_model;
    DataSource* m_dataSource = nullptr;
    bool m_syncing = false;
    bool m_fitPending = false;
};

} // namespace ui
