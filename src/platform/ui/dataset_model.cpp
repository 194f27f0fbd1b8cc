#include "platform/ui/dataset_model.h"

#include "platform/db/dataset.h"
#include "platform/ui/guarded.h"

namespace ui {

DataSetModel::DataSetModel(QObject* parent, db::DataSet* dataSet) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(db::DataSet* dataSet)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // Row counts are kept here so that inserts and removals reach views as such, with the
        // counts before and after that views expect.
        m_connections << connect(dataSet, &db::DataSet::dataReset, this, &DataSetModel::reset)
                      << connect(dataSet, &db::DataSet::rowAboutToBeInserted, this,
                                 [this](int position) {
                                     m_pending = std::clamp(position, 0, m_rows);
                                     beginInsertRows({}, m_pending, m_pending);
                                 })
                      << connect(dataSet, &db::DataSet::rowInserted, this,
                                 [this] {
                                     if (m_pending < 0)
                                         return;
                                     ++m_rows;
                                     m_pending = -1;
                                     endInsertRows();
                                 })
                      << connect(dataSet, &db::DataSet::rowAboutToBeRemoved, this,
                                 [this](int position) {
                                     if (m_rows == 0)
                                         return;
                                     m_pending = std::clamp(position, 0, m_rows - 1);
                                     beginRemoveRows({}, m_pending, m_pending);
                                 })
                      << connect(dataSet, &db::DataSet::rowRemoved, this,
                                 [this] {
                                     if (m_pending < 0)
                                         return;
                                     --m_rows;
                                     m_pending = -1;
                                     endRemoveRows();
                                 })
                      << connect(dataSet, &db::DataSet::rowUpdated, this,
                                 [this](int position) {
                                     if (position >= 0 && position < m_rows && columnCount() > 0)
                                         Q_EMIT dataChanged(index(position, 0),
                                                            index(position, columnCount() - 1));
                                 })
                      << connect(dataSet, &db::DataSet::fieldChanged, this, [this](int) {
                             const int row = m_dataSet ? m_dataSet->recNo() : -1;
                             if (row >= 0 && row < m_rows && columnCount() > 0)
                                 Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
                         });
    }
    reset();
}

void DataSetModel::setColumns(const QList<ColumnDef>& columns)
{
    m_columns = columns;
    reset();
}

void DataSetModel::reset()
{
    beginResetModel();
    const bool active = m_dataSet && m_dataSet->active();
    m_rows = active ? m_dataSet->recordCount() : 0;
    m_fieldCount = active ? m_dataSet->fieldCount() : 0;
    m_fieldIndexes.clear();
    if (active) {
        for (const ColumnDef& c : std::as_const(m_columns)) {
            const db::Field* f = m_dataSet->findField(c.fieldName);
            m_fieldIndexes << (f ? f->index() : -1);
        }
    }
    endResetModel();
}

const DataSetModel::ColumnDef* DataSetModel::columnDefAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? &m_columns[column] : nullptr;
}

int DataSetModel::fieldIndex(int column) const
{
    if (m_columns.isEmpty())
        return column < m_fieldCount ? column : -1;
    return column >= 0 && column < m_fieldIndexes.size() ? m_fieldIndexes[column] : -1;
}

QString DataSetModel::fieldNameAt(int column) const
{
    if (const ColumnDef* s = columnDefAt(column))
        return s->fieldName;
    const int f = fieldIndex(column);
    return f >= 0 && m_dataSet ? m_dataSet->fields(f).fieldName() : QString();
}

int DataSetModel::columnNamed(const QString& name) const
{
    for (int column = 0; column < m_columns.size(); ++column)
        if (!name.isEmpty() && m_columns[column].name == name)
            return column;
    return -1;
}

void DataSetModel::setForegroundRule(ForegroundRule rule)
{
    m_foreground = std::move(rule);
    if (m_rows > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void DataSetModel::setDisplayRule(DisplayRule rule)
{
    m_display = std::move(rule);
    if (m_rows > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::DisplayRole});
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? m_fieldCount : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const int f = fieldIndex(index.column());
    if (!index.isValid() || !m_dataSet || f < 0 || f >= m_dataSet->fieldCount() || index.row() >= m_rows)
        return {};
    const db::Field& field = m_dataSet->fields(f);
    const QVariant stored = m_dataSet->rowValueAt(index.row(), f);
    const ColumnDef* s = columnDefAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (s && s->tick)
            return {};
        return m_display ? m_display(index.row(), index.column(), field.displayTextOf(stored))
                         : field.displayTextOf(stored);
    case Qt::EditRole:
        return field.valueOf(stored);
    case Qt::CheckStateRole:
        if (s && s->tick) {
            const QString text = field.isNumeric() && !stored.isNull()
                                     ? QString::number(field.valueOf(stored).toDouble())
                                     : stored.toString();
            return text == s->checkedValue ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        return field.isNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        if (m_foreground) {
            const QColor colour = m_foreground(index.row(), index.column());
            if (colour.isValid())
                return colour;
        }
        return {};
    default:
        return {};
    }
}

QString DataSetModel::editText(const QModelIndex& index) const
{
    const int f = fieldIndex(index.column());
    if (!index.isValid() || !m_dataSet || f < 0 || f >= m_dataSet->fieldCount() || index.row() >= m_rows)
        return {};
    return m_dataSet->fields(f).editTextOf(m_dataSet->rowValueAt(index.row(), f));
}

const db::Field* DataSetModel::fieldAt(int column) const
{
    const int f = fieldIndex(column);
    return m_dataSet && f >= 0 && f < m_dataSet->fieldCount() ? &m_dataSet->fields(f) : nullptr;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole)
        if (const ColumnDef* s = columnDefAt(section); s && !s->hint.isEmpty())
            return s->hint;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (const ColumnDef* s = columnDefAt(section); s && !s->title.isEmpty())
        return s->title;
    return fieldNameAt(section);
}

void DataSetModel::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    if (m_rows > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_readOnly)
        return f;
    if (const ColumnDef* s = columnDefAt(index.column())) {
        if (s->tick)
            f |= Qt::ItemIsUserCheckable;
        if (s->editable)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const ColumnDef* s = columnDefAt(index.column());
    const int f = fieldIndex(index.column());
    if (!s || !m_dataSet || f < 0 || m_readOnly)
        return false;
    const bool tick = s->tick && role == Qt::CheckStateRole;
    if (!tick && !(s->editable && role == Qt::EditRole))
        return false;
    db::DataSet& ds = *m_dataSet;
    bool done = false;
    runGuarded([&] {
        try {
            ds.moveTo(index.row());
            ds.edit();
            if (tick) {
                const bool checked = value.toInt() == Qt::Checked;
                ds.fields(f).setValue(checked ? s->checkedValue : s->uncheckedValue);
                ds.post();
            } else {
                db::Field& field = ds.fields(f);
                if (!s->title.isEmpty())
                    field.setDisplayLabel(s->title);
                // Typed text is read as the field shows it; other values go in as they are.
                if (value.typeId() == QMetaType::QString)
                    field.setEditText(value.toString());
                else
                    field.setValue(value);
            }
            done = true;
        } catch (...) {
            // A refused tick is undone so that the box shows what is stored.
            if (tick && ds.inEditOrInsert())
                ds.cancel();
            throw;
        }
    });
    return done;
}

} // namespace ui
