#pragma once

#include "platform/db/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace ui {

// A table model over a data set: one row per visible row, one column per chosen field. Tick
// columns show a check box that writes "1"/"0" and posts at once (BeforePost runs, and a refused
// tick is undone); editable columns write into the row, posted when the cursor leaves it.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct ColumnDef
    {
        QString fieldName;
        QString title{};       // empty: the field's name
        bool tick = false;     // check box with immediate post
        bool editable = false; // typed into the grid
        QString checkedValue = QStringLiteral("1");
        QString uncheckedValue = QStringLiteral("0");
        QString name{}; // the column's own name, for the screen's code and its tests
        QString hint{}; // the header's tooltip
    };
    // The columns of one grid, each named after the grid and its field:
    // columnsOf("cxGrid1")("SERIE", "Série") shows SERIE under "Série" as the column "cxGrid1SERIE".
    static auto columnsOf(QString grid)
    {
        return [grid = std::move(grid)](const char* field, const QString& title) {
            ColumnDef c;
            c.name = grid + QLatin1String(field);
            c.fieldName = QLatin1String(field);
            c.title = title;
            return c;
        };
    }

    // The text colour of a cell (visible row, column); an invalid colour keeps the grid's own.
    // Selected cells keep the selection's colours.
    using ForegroundRule = std::function<QColor(int row, int column)>;
    // The text a cell shows in place of its field's display text (visible row, column, that
    // text); the stored value and the typed text stay the field's.
    using DisplayRule = std::function<QString(int row, int column, const QString& text)>;

    explicit DataSetModel(QObject* parent = nullptr, db::DataSet* dataSet = nullptr);

    db::DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet* dataSet);
    // No columns set: every field of the data set, in order.
    void setColumns(const QList<ColumnDef>& columns);
    const QList<ColumnDef>& columns() const { return m_columns; }
    QString fieldNameAt(int column) const;
    // The column whose ColumnDef::name is `name`, -1 when none.
    int columnNamed(const QString& name) const;
    void setForegroundRule(ForegroundRule rule);
    void setDisplayRule(DisplayRule rule);
    // The text a cell is typed over (db::Field::editText); setData takes such a text back.
    QString editText(const QModelIndex& index) const;
    const db::Field* fieldAt(int column) const; // nullptr when the field is missing
    // Read-only: no column takes typing or ticks, whatever its column says.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    int fieldIndex(int column) const;
    const ColumnDef* columnDefAt(int column) const;
    void reset();

    QPointer<db::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QList<ColumnDef> m_columns;
    QList<int> m_fieldIndexes; // per column, -1 when the field is missing
    int m_rows = 0;
    int m_pending = -1; // row being inserted or removed between the two notices
    int m_fieldCount = 0;
    bool m_readOnly = false;
    ForegroundRule m_foreground;
    DisplayRule m_display;
};

} // namespace ui
