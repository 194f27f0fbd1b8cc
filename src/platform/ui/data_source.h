#pragma once

#include "platform/db/dataset.h"

#include <QObject>
#include <QPointer>

namespace ui {

// Links data-aware controls and grids to a data set; the data set can be swapped at run time.
// dataChange carries the field that changed, or nullptr when the row or the rows changed.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, db::DataSet* dataSet = nullptr);

    db::DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet* dataSet);

    // Typing into a bound control puts the data set into edit (or inserts on an empty one).
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

Q_SIGNALS:
    void dataChange(db::Field* field);
    void stateChange();
    void dataSetChanged();
    void aboutToPost(); // bound controls hand over the text being typed

private:
    QPointer<db::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    bool m_autoEdit = true;
};

} // namespace ui
