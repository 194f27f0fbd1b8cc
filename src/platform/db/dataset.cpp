/*
 * Holds a fetched result in memory as a scrollable, editable cursor. Values live in m_store; each
 * entry of m_rows points to its values there, m_visible maps display positions to m_rows, and
 * m_current is a position in m_visible. Edits go to m_editBuffer, and post() appends them to the
 * store and repoints the row. The change reaches writeRow() at once, or with cached updates only
 * when applyUpdates() runs, after which commitUpdates() makes the new values the baseline. View
 * signals mostly pass through notify(), which holds them back while controls are disabled; event
 * callbacks run regardless.
 */
#include "platform/db/dataset.h"

#include "platform/core/format_settings.h"
#include "platform/db/db_error.h"

#include <QRegularExpression>

namespace db {

// A row: where its values are in the store, and what happened to it. Small, because a data set
// holds many.
struct DataSet::Row
{
    static constexpr uint32_t kNone = 0xffffffff; // no values: every column NULL
    enum class Status { Unmodified, Modified, Inserted };
    uint32_t values = kNone;
    // The bit-fields add up to 28 + 2 + 1 + 1 = 32 bits, so they can share one word. The deleted
    // flag is separate from the status, so a row modified and then deleted still knows its
    // original values.
    uint32_t original : 28 = 0; // the values as read, while the row is Modified
    uint32_t statusBits : 2 = 0;
    uint32_t deleted : 1 = 0; // a cached delete, not applied yet
    uint32_t posted : 1 = 1;  // 0 while a new row is being typed

    Status status() const { return Status(statusBits); }
    void setStatus(Status s) { statusBits = uint32_t(s) & 3u; }
    void keepOriginal()
    {
        // The index has to fit in 28 bits. 268435456 (1 << 28) would be cut to 0 and point at
        // another row's values, so the edit is refused instead.
        if (values >= (1u << 28))
            throw DbError(QStringLiteral("Alterações demais no conjunto de dados"));
        original = values;
    }
    uint32_t originalIndex() const
    {
        // A new row has no original, so its old values read as NULL. An unmodified row is its own
        // original.
        if (status() == Status::Inserted)
            return kNone;
        return status() == Status::Modified ? uint32_t(original) : values;
    }
};

// A filter text parsed into a single comparison: the column's index, the operator as written, and
// the literal already converted to the field's type.
struct DataSet::FilterCondition
{
    int column = -1;
    QString op;
    QVariant literal;
};

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() = default;

void DataSet::writeRow(RowChange, const std::vector<QVariant>&, const std::vector<QVariant>&)
{
    // Reached by a data set that does not override writeRow. Without cached updates the error
    // surfaces in post() or remove(), before the row changes; with them it surfaces only in
    // applyUpdates().
    throw DbError(QStringLiteral("Este conjunto de dados não grava registros no banco de dados"));
}

QVariant DataSet::storedValue(uint32_t stored, int column) const
{
    return stored == Row::kNone ? QVariant() : m_store.value(int(stored), column);
}

std::vector<QVariant> DataSet::storedValues(uint32_t stored) const
{
    std::vector<QVariant> values(m_fields.size());
    for (size_t c = 0; c < values.size(); ++c)
        values[c] = storedValue(stored, int(c));
    return values;
}

void DataSet::fire(const Event& event)
{
    if (event)
        event(*this);
}

void DataSet::notify(const std::function<void()>& signal)
{
    // Signals raised while controls are disabled are dropped, not queued. Only the flag survives,
    // and enableControls() answers it with one full reset.
    if (m_controlsDisabled > 0) {
        m_resetPending = true;
        return;
    }
    signal();
}

void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    notify([this] { Q_EMIT stateChanged(); });
}

void DataSet::checkActive() const
{
    if (!active())
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados fechado"));
}

void DataSet::checkCanModify() const
{
    checkActive();
    if (!canModify())
        throw DbError(QStringLiteral("Não é possível alterar um conjunto de dados somente leitura"));
}

// ------------------------------------------------------------------------------------------------
// Opening

void DataSet::open()
{
    if (active())
        return;
    fire(beforeOpen);
    // A fetch that throws leaves the state Inactive, because nothing else has been touched yet.
    Rows fetched = fetch();
    buildFields(fetched.columns);
    m_store = std::move(fetched.rows);
    m_store.setColumnCount(int(m_fields.size()));
    m_rows.clear();
    m_rows.reserve(size_t(m_store.size()));
    for (int i = 0; i < m_store.size(); ++i) {
        // At this point row i uses store entry i. The two drift apart as soon as a post appends
        // new values.
        m_rows.emplace_back();
        m_rows.back().values = uint32_t(i);
    }
    // Assigned directly instead of through setState(), so that stateChanged follows dataReset once
    // the rows and cursor are ready.
    m_state = DataSetState::Browse;
    rebuildVisible();
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notify([this] {
        Q_EMIT dataReset();
        Q_EMIT stateChanged();
    });
    fire(afterOpen);
    fire(afterScroll);
}

void DataSet::close()
{
    if (!active())
        return;
    // Whatever is in the edit buffer or cached but not applied is discarded here; close() does not
    // post.
    m_rows.clear();
    m_store.clear();
    m_assigned.clear();
    m_visible.clear();
    m_editBuffer.clear();
    m_editModified.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = DataSetState::Inactive;
    notify([this] {
        Q_EMIT dataReset();
        Q_EMIT stateChanged();
    });
    // Cleared after the signals, so handlers called from them can still look at the fields.
    // References obtained from fields() or fieldByName() end here.
    m_fields.clear();
}

void DataSet::refresh()
{
    // Posts an open edit first, because close() would throw it away.
    checkBrowseMode();
    const int position = m_current;
    close();
    open();
    // The position is restored by number, not by key, so another row may be found there. With
    // position 7 and 5 rows left, the cursor goes to 4. Position 0 needs no move, since open()
    // starts there.
    if (position > 0 && !m_visible.empty())
        moveTo(std::min(position, int(m_visible.size()) - 1));
}

void DataSet::buildFields(const Columns& columns)
{
    // Fields of a reopened statement keep their display formats, masks and captions when names match.
    std::vector<std::unique_ptr<Field>> previous = std::move(m_fields);
    m_fields.clear();
    m_fields.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        auto field = std::make_unique<Field>(this, int(i), columns[i].name, columns[i].type, columns[i].size);
        for (const auto& old : previous) {
            if (old && old->fieldName().compare(columns[i].name, Qt::CaseInsensitive) == 0) {
                field->setDisplayFormat(old->displayFormat());
                field->setEditMask(old->editMask());
                field->setDisplayLabel(old->displayLabel());
                break;
            }
        }
        m_fields.push_back(std::move(field));
    }
}

// ------------------------------------------------------------------------------------------------
// Navigation

DataSet::Row* DataSet::currentRow() const
{
    if (m_current < 0 || m_current >= int(m_visible.size()))
        return nullptr;
    // Two lookups: the cursor gives a display position, and m_visible turns it into an index in
    // m_rows. The pointer is good only until a row is inserted or erased or the data set is
    // closed.
    return const_cast<Row*>(&m_rows[size_t(m_visible[size_t(m_current)])]);
}

bool DataSet::isEmpty() const
{
    return m_visible.empty();
}

int DataSet::recordCount() const
{
    return int(m_visible.size());
}

void DataSet::setCurrent(int position)
{
    // Callers set m_bof and m_eof beforehand, so handlers of the signal and of afterScroll see a
    // consistent cursor.
    m_current = position;
    notify([this] { Q_EMIT currentRowChanged(); });
    fire(afterScroll);
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    m_bof = true;
    m_eof = m_visible.empty();
    if (!m_visible.empty())
        setCurrent(0);
}

void DataSet::next()
{
    checkActive();
    checkBrowseMode();
    // Going past the end raises only the eof flag, without afterScroll. With 3 rows, starting on
    // the first, the third call sets it, which ends a loop that runs until eof. When the set is
    // empty, m_current is -1 and the test 0 < 0 goes straight to the flag.
    if (m_current + 1 < int(m_visible.size())) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true; // the cursor stays on the last row
    }
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    m_eof = true;
    m_bof = m_visible.empty();
    if (!m_visible.empty())
        setCurrent(int(m_visible.size()) - 1);
}

void DataSet::moveTo(int position)
{
    checkActive();
    // An invalid or unchanged position returns before checkBrowseMode(), so it does not post an
    // edit in progress.
    if (position < 0 || position >= int(m_visible.size()) || position == m_current)
        return;
    checkBrowseMode();
    m_bof = m_eof = false;
    setCurrent(position);
}

bool DataSet::valuesMatch(const Field& field, const QVariant& stored, const QVariant& wanted,
                          LocateOptions options) const
{
    // NULL matches only NULL, and an empty search string counts as NULL, as it does in Oracle.
    const bool storedNull = !stored.isValid() || stored.isNull();
    const bool wantedNull = !wanted.isValid() || wanted.isNull() ||
                            (wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty());
    if (storedNull || wantedNull)
        return storedNull && wantedNull;
    if (field.isNumeric()) {
        double w = 0;
        if (wanted.typeId() == QMetaType::QString) {
            if (!platform::FormatSettings::instance().parseFloat(wanted.toString().trimmed(), w))
                return false;
        } else {
            bool ok = false;
            w = wanted.toDouble(&ok);
            if (!ok)
                return false;
        }
        // qFuzzyCompare uses a relative tolerance that fails around zero, so both sides are
        // shifted by 1. A stored 0 and a wanted 0.0000000000001 compare as 1.0 and
        // 1.0000000000001, and match.
        return qFuzzyCompare(1.0 + stored.toDouble(), 1.0 + w);
    }
    if (isDateKind(field.dataType())) {
        try {
            // Converting both sides to the field's type lets a date given as text match a stored
            // one. Text that does not convert counts as no match, not as an error.
            return field.convert(wanted) == field.convert(stored);
        } catch (const DbError&) {
            return false;
        }
    }
    const QString s = stored.toString();
    QString w = wanted.toString();
    if (wanted.typeId() == QMetaType::Double)
        w = platform::FormatSettings::instance().formatFloat(wanted.toDouble());
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // partialKey and caseInsensitive take effect only here, for columns that are neither numeric
    // nor dates.
    return options.partialKey ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
}

bool DataSet::locate(const QString& fieldNames, const QVariant& values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<Field*> keys;
    for (const QString& name : names)
        keys.push_back(&fieldByName(name.trimmed()));
    // With several fields, the values must be a list holding one entry per name; "A;B" with a
    // single value raises the error below. With one field, the value is wrapped as it is.
    const QVariantList wanted = keys.size() > 1 ? values.toList() : QVariantList{values};
    if (wanted.size() != int(keys.size()))
        throw DbError(
            QStringLiteral("Locate: o número de valores não corresponde aos campos %1").arg(fieldNames));
    // Scans the visible rows from the top, so rows hidden by the filter are not found and the
    // first match wins. Without a match, the cursor and the bof and eof flags stay as they were.
    for (int position = 0; position < int(m_visible.size()); ++position) {
        const Row& row = m_rows[size_t(m_visible[size_t(position)])];
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k)
            all = valuesMatch(*keys[k], storedValue(row.values, keys[k]->index()), wanted[int(k)], options);
        if (all) {
            m_bof = m_eof = false;
            setCurrent(position);
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------------------------------------
// Fields

Field& DataSet::fields(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw DbError(QStringLiteral("Índice de campo fora do intervalo: %1").arg(index));
    return *m_fields[size_t(index)];
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->fieldName();
    return names;
}

QVariant DataSet::rowValue(int column) const
{
    if (column < 0 || column >= int(m_fields.size()))
        return {};
    if (inEditOrInsert())
        return m_editBuffer[size_t(column)];
    const Row* row = currentRow();
    return row ? storedValue(row->values, column) : QVariant();
}

QVariant DataSet::rowValueAt(int position, int column) const
{
    if (position < 0 || position >= int(m_visible.size()) || column < 0 || column >= int(m_fields.size()))
        return {};
    // Only the current row has unposted values; the others are read from the store even during an
    // edit.
    if (position == m_current && inEditOrInsert())
        return m_editBuffer[size_t(column)];
    return storedValue(m_rows[size_t(m_visible[size_t(position)])].values, column);
}

QVariant DataSet::originalValue(int column) const
{
    const Row* row = currentRow();
    if (!row || column < 0 || column >= int(m_fields.size()))
        return {};
    return storedValue(row->originalIndex(), column);
}

void DataSet::setRowValue(int column, const QVariant& value)
{
    if (!inEditOrInsert())
        throw DbError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    m_editBuffer[size_t(column)] = value;
    // Marks the column as assigned even if the value equals the old one. Nothing reaches the store
    // or the database before post().
    m_editModified[size_t(column)] = true;
    notify([this, column] { Q_EMIT fieldChanged(column); });
}

bool DataSet::columnModified(int column) const
{
    if (column < 0 || column >= int(m_fields.size()))
        return false;
    if (inEditOrInsert())
        return m_editModified[size_t(column)];
    const Row* row = currentRow();
    if (!row || row->status() == Row::Status::Unmodified)
        return false;
    // The flags are filed under the index of the row's current values, so they must be moved each
    // time a post gives the row a new index.
    const auto it = m_assigned.find(row->values);
    return it != m_assigned.end() && it->second[size_t(column)];
}

// ------------------------------------------------------------------------------------------------
// Editing

void DataSet::insertRow(bool atEnd)
{
    checkCanModify();
    checkBrowseMode();
    Row row;
    row.setStatus(Row::Status::Inserted);
    row.posted = false;

    // The new row goes before the current one, or to the end when appending or when no row is
    // current. With m_visible holding 0, 2, 5 and the cursor on 1, it is inserted at index 2 of
    // m_rows, and the rebuilt list is 0, 2, 3, 6. Position 1 is then the new row.
    int position = atEnd || m_current < 0 ? int(m_visible.size()) : m_current;
    const int rowIndex = position < int(m_visible.size()) ? m_visible[size_t(position)] : int(m_rows.size());
    notify([this, position] { Q_EMIT rowAboutToBeInserted(position); });
    m_rows.insert(m_rows.begin() + rowIndex, std::move(row));
    rebuildVisible();
    m_current = position;
    m_editBuffer.assign(m_fields.size(), QVariant());
    m_editModified.assign(m_fields.size(), false);
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    notify([this, position] { Q_EMIT rowInserted(position); });
    fire(afterInsert);
    // An afterInsert handler may already have posted or cancelled the row, in which case the
    // scroll event is skipped.
    if (m_state == DataSetState::Insert)
        fire(afterScroll);
}

void DataSet::insert()
{
    insertRow(false);
}

void DataSet::append()
{
    insertRow(true);
}

void DataSet::edit()
{
    if (inEditOrInsert())
        return;
    checkCanModify();
    if (m_visible.empty()) {
        insert();
        return;
    }
    // Editing works on a copy. The row keeps its stored values until post(), so cancel() only has
    // to drop the buffer.
    m_editBuffer = storedValues(currentRow()->values);
    m_editModified.assign(m_fields.size(), false);
    setState(DataSetState::Edit);
}

void DataSet::checkBrowseMode()
{
    if (inEditOrInsert())
        post();
}

void DataSet::updateRecord()
{
    if (inEditOrInsert())
        Q_EMIT aboutToPost();
}

void DataSet::post()
{
    if (!inEditOrInsert())
        return;
    // Listeners get a last chance to put pending input into the buffer. The signal bypasses
    // notify(), so it is sent even while controls are disabled.
    updateRecord();
    fire(beforePost);

    Row& row = *currentRow();
    const bool inserting = m_state == DataSetState::Insert;
    if (!m_cachedUpdates) {
        // Written through at once; a failure leaves the row in edit with what was typed.
        std::vector<QVariant> original;
        if (!inserting)
            original = storedValues(row.originalIndex());
        // Comes before any change to the row, so an exception leaves the state, the buffer and the
        // old values in place.
        writeRow(inserting ? RowChange::Inserted : RowChange::Modified, m_editBuffer, original);
        row.values = uint32_t(m_store.append(m_editBuffer));
        row.setStatus(Row::Status::Unmodified);
    } else {
        // Only the first post after reading saves the original. A row read at store index 3 and
        // posted twice, to 10 and then 11, still has 3 as its original. An inserted row stays
        // Inserted however often it is edited.
        if (row.status() == Row::Status::Unmodified && !inserting) {
            row.keepOriginal();
            row.setStatus(Row::Status::Modified);
        }
        // The columns assigned since the row was read follow its values to their new place.
        std::vector<bool> assigned(m_fields.size(), false);
        if (const auto it = m_assigned.find(row.values); it != m_assigned.end()) {
            assigned = std::move(it->second);
            m_assigned.erase(it);
        }
        for (size_t c = 0; c < m_editModified.size(); ++c)
            if (m_editModified[c])
                assigned[c] = true;
        // New values are appended rather than written over the old ones, because the old entry may
        // be the original that applyUpdates() and cancelUpdates() need.
        row.values = uint32_t(m_store.append(m_editBuffer));
        m_assigned.emplace(row.values, std::move(assigned));
    }
    // From now on the filter applies to this row, but only at the next rebuildVisible(). Until
    // then it keeps its place even if it no longer matches.
    row.posted = true;
    m_editBuffer.clear();
    m_editModified.clear();
    setState(DataSetState::Browse);
    const int position = m_current;
    notify([this, position] { Q_EMIT rowUpdated(position); });
    fire(afterPost);
}

void DataSet::cancel()
{
    if (m_state == DataSetState::Insert) {
        const int position = m_current;
        const int rowIndex = m_visible[size_t(position)];
        notify([this, position] { Q_EMIT rowAboutToBeRemoved(position); });
        m_rows.erase(m_rows.begin() + rowIndex);
        m_editBuffer.clear();
        m_editModified.clear();
        rebuildVisible();
        // The cursor moves to the row that took this position, or to the new last one. Cancelling
        // at position 4 of 5 rows leaves 4 rows and the cursor on 3.
        m_current = m_visible.empty() ? -1 : std::min(position, int(m_visible.size()) - 1);
        m_eof = m_bof = m_visible.empty();
        setState(DataSetState::Browse);
        notify([this, position] { Q_EMIT rowRemoved(position); });
    } else if (m_state == DataSetState::Edit) {
        m_editBuffer.clear();
        m_editModified.clear();
        setState(DataSetState::Browse);
        const int position = m_current;
        notify([this, position] { Q_EMIT rowUpdated(position); });
    }
}

void DataSet::remove()
{
    checkActive();
    // A row still being typed is simply cancelled, without beforeDelete or afterDelete.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (!currentRow())
        return;
    checkCanModify();
    fire(beforeDelete);
    // Looked up again because the beforeDelete handler may have moved the cursor or changed the
    // rows.
    Row* row = currentRow();
    if (!row)
        return;
    const int position = m_current;
    const int rowIndex = m_visible[size_t(position)];
    // The database is written first, so a refused delete leaves the row in the list.
    if (!m_cachedUpdates)
        writeRow(RowChange::Deleted, storedValues(row->values), storedValues(row->originalIndex()));
    notify([this, position] { Q_EMIT rowAboutToBeRemoved(position); });
    if (!m_cachedUpdates) {
        m_rows.erase(m_rows.begin() + rowIndex);
    } else if (row->status() == Row::Status::Inserted) {
        m_rows.erase(m_rows.begin() + rowIndex); // never reached the database
    } else {
        // The row is only hidden: applyUpdates() still needs its values for the delete, and
        // cancelUpdates() can bring it back.
        row->deleted = true;
    }
    rebuildVisible();
    m_current = m_visible.empty() ? -1 : std::min(position, int(m_visible.size()) - 1);
    m_eof = m_bof = m_visible.empty();
    notify([this, position] { Q_EMIT rowRemoved(position); });
    fire(afterDelete);
    fire(afterScroll);
}

// ------------------------------------------------------------------------------------------------
// Cached updates

void DataSet::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    if (active() && !on && updatesPending())
        throw DbError(QStringLiteral("Existem alterações pendentes no conjunto de dados"));
    m_cachedUpdates = on;
}

bool DataSet::updatesPending() const
{
    // A new row still being typed does not count as pending until it is posted.
    for (const Row& row : m_rows)
        if (row.deleted || (row.posted && row.status() != Row::Status::Unmodified))
            return true;
    return false;
}

void DataSet::applyUpdates()
{
    checkActive();
    checkBrowseMode();
    if (!m_cachedUpdates || !updatesPending())
        return;
    // The writes succeed or fail as a group. The rows keep their status here, so after a failure
    // the changes are still pending and can be applied again.
    runAtomically([this] {
        // Deletes go first, so that a new or changed row can take over a key that a deleted row
        // held.
        for (const Row& row : m_rows)
            if (row.deleted)
                writeRow(RowChange::Deleted, storedValues(row.values), storedValues(row.originalIndex()));
        for (const Row& row : m_rows) {
            if (row.deleted || !row.posted)
                continue;
            if (row.status() == Row::Status::Modified)
                writeRow(RowChange::Modified, storedValues(row.values), storedValues(row.originalIndex()));
            else if (row.status() == Row::Status::Inserted)
                writeRow(RowChange::Inserted, storedValues(row.values), {});
        }
    });
}

void DataSet::commitUpdates()
{
    // Writes nothing itself: it accepts the cached changes as the new baseline, so it belongs
    // after a successful applyUpdates(). The deleted rows were already hidden, and erasing them
    // shifts no display position.
    std::erase_if(m_rows, [](const Row& row) { return row.deleted; });
    for (Row& row : m_rows) {
        if (!row.posted)
            continue;
        row.setStatus(Row::Status::Unmodified);
    }
    m_assigned.clear();
    rebuildVisible();
}

void DataSet::cancelUpdates()
{
    if (!active())
        return;
    cancel();
    std::erase_if(m_rows, [](const Row& row) { return row.status() == Row::Status::Inserted; });
    for (Row& row : m_rows) {
        row.deleted = false;
        // Must precede the status reset, because originalIndex() depends on the status. For an
        // Unmodified row it would return the changed values.
        if (row.status() == Row::Status::Modified)
            row.values = row.originalIndex();
        row.setStatus(Row::Status::Unmodified);
    }
    m_assigned.clear();
    rebuildVisible();
    // The cursor is -1 if all rows had been deleted; once they are restored, the clamp puts it on
    // 0.
    m_current = m_visible.empty() ? -1 : std::clamp(m_current, 0, int(m_visible.size()) - 1);
    m_eof = m_bof = m_visible.empty();
    notify([this] { Q_EMIT dataReset(); });
}

void DataSet::applyAndCommitUpdates()
{
    // If this throws, commitUpdates() is not reached and the changes stay pending.
    applyUpdates();
    commitUpdates();
}

// ------------------------------------------------------------------------------------------------
// Filter

void DataSet::setFilter(const QString& text)
{
    m_filterText = text;
    m_filterCondition.reset();
    if (m_filtered && active()) {
        // Switching off and on again makes setFiltered() parse the new text, since the old
        // condition has just been dropped.
        setFiltered(false);
        setFiltered(true);
    }
}

void DataSet::setFiltered(bool on)
{
    if (on && !m_filterText.trimmed().isEmpty() && active()) {
        // Accepts one comparison of the form field, operator, literal. The two-character operators
        // are listed first; otherwise "A <= 5" would be read as "<" with the literal "= 5".
        static const QRegularExpression pattern(
            QStringLiteral(R"re(^\s*"?([A-Za-z_][A-Za-z0-9_$#]*)"?\s*(<=|>=|<>|=|<|>)\s*(.+?)\s*$)re"));
        const auto match = pattern.match(m_filterText);
        if (!match.hasMatch())
            throw DbError(QStringLiteral("Filtro inválido: %1").arg(m_filterText));
        auto condition = std::make_unique<FilterCondition>();
        const Field& field = fieldByName(match.captured(1));
        condition->column = field.index();
        condition->op = match.captured(2);
        QString literal = match.captured(3);
        // A quoted literal loses its outer quotes and has doubled ones halved: 'D''Or' becomes
        // D'Or. In an unquoted one the point becomes the configured decimal separator, so 10.5
        // turns into 10,5 where that is a comma.
        if (literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')) &&
            literal.size() >= 2)
            literal = literal.mid(1, literal.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else
            literal.replace(QLatin1Char('.'), platform::FormatSettings::instance().decimalSeparator);
        condition->literal = field.convert(literal);
        m_filterCondition = std::move(condition);
    }
    // Comes after parsing, so an invalid filter raises its error before an open edit is posted.
    checkBrowseMode();
    m_filtered = on;
    rebuildVisible();
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notify([this] { Q_EMIT dataReset(); });
    if (active())
        fire(afterScroll);
}

bool DataSet::rowPassesFilter(const Row& row) const
{
    if (!m_filtered || !m_filterCondition)
        return true;
    const FilterCondition& c = *m_filterCondition;
    const Field& field = *m_fields[size_t(c.column)];
    const QVariant value = field.convert(storedValue(row.values, c.column));
    // As in SQL, a comparison with NULL is not true, so such a row fails under "<>" as well.
    if (value.isNull() || c.literal.isNull())
        return false;
    int order = 0;
    if (field.isNumeric()) {
        const double a = value.toDouble(), b = c.literal.toDouble();
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else if (isDateKind(field.dataType())) {
        const QDateTime a = value.toDateTime(), b = c.literal.toDateTime();
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        // Text is compared case-sensitively by character code, so 'a' and 'A' differ and 'Z' sorts
        // before 'a'.
        order = value.toString().compare(c.literal.toString());
    }
    if (c.op == QLatin1String("="))
        return order == 0;
    if (c.op == QLatin1String("<>"))
        return order != 0;
    if (c.op == QLatin1String("<"))
        return order < 0;
    if (c.op == QLatin1String(">"))
        return order > 0;
    if (c.op == QLatin1String("<="))
        return order <= 0;
    // Only ">=" is left, since the filter pattern admits no operator beyond the six.
    return order >= 0;
}

void DataSet::rebuildVisible()
{
    if (!m_filtered || !m_filterCondition) {
        const bool anyDeleted = std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.deleted; });
        if (!anyDeleted) {
            // With no filter and no deleted row, positions equal row indexes, so no index list has
            // to be filled.
            m_visible.showAll(int(m_rows.size()));
            return;
        }
    }
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.deleted)
            continue;
        // A row still being typed is shown whatever the filter says; insertRow() relies on finding
        // it at its position.
        if (row.posted && !rowPassesFilter(row))
            continue;
        m_visible.push_back(int(i));
    }
}

// ------------------------------------------------------------------------------------------------
// Controls

void DataSet::disableControls()
{
    // Calls nest: two disables need two enables before signals flow again.
    ++m_controlsDisabled;
}

void DataSet::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    // Views are refreshed only if a signal was held back. The full reset makes up for the
    // individual row signals they missed.
    if (--m_controlsDisabled == 0 && m_resetPending) {
        m_resetPending = false;
        Q_EMIT dataReset();
        Q_EMIT stateChanged();
        Q_EMIT currentRowChanged();
    }
}

} // namespace db
