#include "platform/ui/data_source.h"

#include "platform/db/dataset.h"

namespace ui {

DataSource::DataSource(QObject* parent, db::DataSet* dataSet) : QObject(parent)
{
    setDataSet(dataSet);
}

void DataSource::setDataSet(db::DataSet* dataSet)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections
            << connect(dataSet, &db::DataSet::currentRowChanged, this, [this] { Q_EMIT dataChange(nullptr); })
            << connect(dataSet, &db::DataSet::dataReset, this, [this] { Q_EMIT dataChange(nullptr); })
            << connect(dataSet, &db::DataSet::rowRemoved, this, [this] { Q_EMIT dataChange(nullptr); })
            << connect(dataSet, &db::DataSet::rowInserted, this, [this] { Q_EMIT dataChange(nullptr); })
            << connect(dataSet, &db::DataSet::rowUpdated, this, [this] { Q_EMIT dataChange(nullptr); })
            << connect(dataSet, &db::DataSet::fieldChanged, this,
                       [this](int column) {
                           if (m_dataSet && column < m_dataSet->fieldCount())
                               Q_EMIT dataChange(&m_dataSet->fields(column));
                       })
            << connect(dataSet, &db::DataSet::stateChanged, this, &DataSource::stateChange)
            << connect(dataSet, &db::DataSet::aboutToPost, this, &DataSource::aboutToPost);
    }
    Q_EMIT dataSetChanged();
}

} // namespace ui
