#include "platform/ui/db_grid.h"

#include "platform/db/dataset.h"
#include "platform/db/edit_mask.h"
#include "platform/ui/data_source.h"
#include "platform/ui/guarded.h"
#include "platform/ui/masked_typing.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <utility>

namespace ui {

namespace {

// A cell is typed as its field's edits are: over the field's edit text, through its edit mask.
class FieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (const db::Field* f = fieldOf(index))
            edit->setInputMask(db::inputMaskOf(f->editMask()));
        fillFromFirstBlank(*edit);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (const auto* model = qobject_cast<const DataSetModel*>(index.model()))
            static_cast<QLineEdit*>(editor)->setText(model->editText(index));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* edit = static_cast<QLineEdit*>(editor);
        const db::Field* f = fieldOf(index);
        const QString text = edit->inputMask().isEmpty() || !f ? edit->text()
                                                               : db::unmaskText(f->editMask(), edit->displayText());
        model->setData(index, text, Qt::EditRole);
    }

    // Qt holds the cell while a mask is incomplete; here a blank or partly typed masked value (a
    // CPF left empty beside a CNPJ) moves on like any other, and the row's checks judge it on post.
    // Held, the next thing typed (a name, a number) would land in the mask unseen.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (!edit || event->type() != QEvent::KeyPress || edit->inputMask().isEmpty() || edit->hasAcceptableInput())
            return QStyledItemDelegate::eventFilter(object, event);
        EndEditHint hint = NoHint;
        switch (static_cast<const QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
            hint = EditNextItem;
            break;
        case Qt::Key_Backtab:
            hint = EditPreviousItem;
            break;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            hint = SubmitModelCache;
            break;
        default:
            return QStyledItemDelegate::eventFilter(object, event);
        }
        Q_EMIT commitData(edit);
        Q_EMIT closeEditor(edit, hint);
        return true;
    }

private:
    static const db::Field* fieldOf(const QModelIndex& index)
    {
        const auto* model = qobject_cast<const DataSetModel*>(index.model());
        return model ? model->fieldAt(index.column()) : nullptr;
    }
};

// A column is never made wider than this to show a long value; the grid scrolls for the rest.
constexpr int kWidestColumn = 420;

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    setItemDelegate(new FieldDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { Q_EMIT titleClick(column, m_model->fieldNameAt(column)); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fitTitles);
    // Formats and masks set after the rows arrive, and rows added or changed, widen it again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::fitLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::fitLater);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DBGrid::fitLater);
}

void DBGrid::fitTitles()
{
    // Neither a title nor a value is cut: a column narrower than its title or than the values it
    // holds widens (up to a limit); a wider one keeps its width.
    QHeaderView* header = horizontalHeader();
    header->setResizeContentsPrecision(200);
    // A tick column is as wide as its box and title: a reset of the rows gives every column the
    // header's default width again.
    const int caixa = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 12;
    const QList<DataSetModel::ColumnDef>& definidas = m_model->columns();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        if (header->sectionResizeMode(i) != QHeaderView::Interactive)
            continue;
        if (i < definidas.size() && definidas.at(i).tick) {
            setColumnWidth(i, std::max(header->sectionSizeHint(i), caixa));
            continue;
        }
        const int wanted = std::max(header->sectionSizeHint(i), std::min(sizeHintForColumn(i), kWidestColumn));
        if (columnWidth(i) < wanted)
            setColumnWidth(i, wanted);
    }
}

void DBGrid::fitLater()
{
    if (std::exchange(m_fitPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitPending = false;
            fitTitles();
        },
        Qt::QueuedConnection);
}

void DBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    fitTitles();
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

void DBGrid::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    // The open cell editor is the viewport's one shown child; a closed one is hidden at once.
    const auto children = viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* editor : children) {
        if (editor->isHidden())
            continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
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
