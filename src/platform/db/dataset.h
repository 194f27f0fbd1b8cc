#pragma once

#include "platform/db/field.h"
#include "platform/db/row_set.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Statements that write a data set's cached rows back: ":FIELD" binds the row's new value,
// ":OLD_FIELD" its value as read. An empty or comment-only text is a statement that does nothing.
// A modify statement writes only the columns whose values changed and finds the row only while
// those columns hold what was read; a modify or delete that finds no row fails with
// StaleRowError (see optimistic_update.h). `readAs`: the columns the data set reads through an
// expression ("VALOR" -> "NVL(VALOR, 0)"), compared through it.
struct UpdateSql
{
    QString modifySql;
    QString insertSql;
    QString deleteSql;
    QHash<QString, QString> readAs = {};
};

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;
};

// Rows held in memory with a current row, the states browse/edit/insert, fields by name, the
// events the screens hang their rules on, and cached updates.
//
// Event order: open: beforeOpen, fetch, afterOpen, afterScroll. insert: afterInsert. post:
// pending control text written (aboutToPost), beforePost, stored, afterPost. delete: beforeDelete,
// removed, afterDelete. Any move (first, next, last, locate) posts a row in edit or insert first
// and fires afterScroll. Throwing from a before-event (platform::Abort) stops the action and keeps
// the state as it was.
class DataSet : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // --- opening -----------------------------------------------------------------------------
    void open();
    void close(); // drops the rows, the cache and any unposted row
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    void refresh(); // reads the rows again, keeping the current row by position

    // --- navigation (over the rows the filter lets through) ----------------------------------
    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const { return m_current; } // 0-based position, -1 on an empty set
    void moveTo(int position);              // used by grids
    bool locate(const QString& fieldNames, const QVariant& values, LocateOptions options = {});

    // --- fields --------------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    Field& fields(int index) const;
    Field* findField(const QString& name) const;
    Field& fieldByName(const QString& name) const; // throws DbError naming the field
    QStringList fieldNames() const;

    // --- editing -------------------------------------------------------------------------------
    DataSetState state() const { return m_state; }
    bool inEditOrInsert() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    void insert(); // new row before the current one
    void append(); // new row at the end
    void edit();   // on an empty data set, inserts
    void post();
    // Bound controls write the text still being typed into the row (post does it first).
    void updateRecord();
    void cancel();
    void remove();          // deletes the current row, when there is one
    void checkBrowseMode(); // posts a row in edit or insert

    // --- cached updates ------------------------------------------------------------------------
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    bool updatesPending() const;
    void setUpdateObject(const UpdateSql& update)
    {
        m_update = update;
        m_hasUpdateObject = true;
    }
    bool hasUpdateObject() const { return m_hasUpdateObject; }
    const UpdateSql& updateObject() const { return m_update; }
    // Writes every pending row through the update statements, inside the connection's current
    // transaction (or its automatic commit). On failure nothing of the cache is lost.
    void applyUpdates();
    void commitUpdates(); // forgets the pending changes after they reached the database
    void cancelUpdates(); // puts back deleted rows, drops inserted ones, restores old values
    // applyUpdates + commitUpdates: what screens do to write a row at once.
    void applyAndCommitUpdates();

    // --- filter ----------------------------------------------------------------------------------
    // One comparison: FIELD op value, op one of = <> < > <= >=; value a number or 'text'.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // --- controls ------------------------------------------------------------------------------
    void disableControls();
    void enableControls(); // nests; the last release refreshes every bound control
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // --- events --------------------------------------------------------------------------------
    Event beforeOpen, afterOpen, afterInsert, beforePost, afterPost, beforeDelete, afterDelete, afterScroll;

    // Internal to the data layer and grids: the current row's value of a column.
    QVariant rowValue(int column) const;
    QVariant rowValueAt(int position, int column) const; // position among the visible rows
    QVariant originalValue(int column) const;
    void setRowValue(int column, const QVariant& value);
    bool columnModified(int column) const;

Q_SIGNALS:
    // For data sources, grids and bound controls; not emitted while controls are held still.
    void aboutToPost(); // bound controls write their pending text
    void stateChanged();
    void currentRowChanged();      // scroll
    void fieldChanged(int column); // a value of the current row
    void dataReset();              // rows replaced: open, close, filter, release of controls
    void rowAboutToBeInserted(int position);
    void rowInserted(int position);
    void rowAboutToBeRemoved(int position);
    void rowRemoved(int position);
    void rowUpdated(int position);

protected:
    using Column = ColumnInfo;
    using Rows = RowSet;
    // Reads the rows; a subclass runs its statement here.
    virtual Rows fetch() = 0;
    // Writes one row immediately (a data set that is not in cached mode) or when cached updates
    // are applied. The default refuses: a data set that reads rows only cannot store them.
    enum class RowChange { Modified, Inserted, Deleted };
    virtual void writeRow(RowChange change, const std::vector<QVariant>& values,
                          const std::vector<QVariant>& original);
    // Whether rows may be changed at all (cached, or written through an update object).
    virtual bool canModify() const { return true; }
    // Runs an apply so that a failure undoes the rows it already wrote.
    virtual void runAtomically(const std::function<void()>& work) { work(); }

private:
    struct Row;
    struct FilterCondition;
    Row* currentRow() const;
    void buildFields(const Columns& columns);
    void rebuildVisible();
    bool rowPassesFilter(const Row& row) const;
    void setCurrent(int position);
    bool valuesMatch(const Field& field, const QVariant& stored, const QVariant& wanted,
                     LocateOptions options) const;
    void fire(const Event& event);
    void notify(const std::function<void()>& signal);
    void setState(DataSetState state);
    void insertRow(bool atEnd);
    void checkActive() const;
    void checkCanModify() const;

    std::vector<QVariant> storedValues(uint32_t stored) const;
    QVariant storedValue(uint32_t stored, int column) const;

    std::vector<std::unique_ptr<Field>> m_fields;
    RowStore m_store;           // every row's values, compact; changed rows are appended
    std::vector<Row> m_rows;    // in order; cached deletes stay, flagged
    std::unordered_map<uint32_t, std::vector<bool>> m_assigned; // columns assigned, by changed values
    // Indexes into m_rows, after the filter: while every row shows, nothing is stored.
    class VisibleRows
    {
    public:
        int size() const { return m_all ? m_count : int(m_list.size()); }
        bool empty() const { return size() == 0; }
        int operator[](size_t i) const { return m_all ? int(i) : m_list[i]; }
        void showAll(int count)
        {
            m_all = true;
            m_count = count;
            m_list = {};
        }
        void clear()
        {
            m_all = false;
            m_count = 0;
            m_list.clear();
        }
        void reserve(size_t n) { m_list.reserve(n); }
        void push_back(int row) { m_list.push_back(row); }

    private:
        bool m_all = false;
        int m_count = 0;
        std::vector<int> m_list;
    };
    VisibleRows m_visible;
    int m_current = -1;                       // index into m_visible
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
    std::vector<QVariant> m_editBuffer;
    std::vector<bool> m_editModified;
    bool m_cachedUpdates = false;
    bool m_hasUpdateObject = false;
    UpdateSql m_update;
    QString m_filterText;
    std::unique_ptr<FilterCondition> m_filterCondition;
    bool m_filtered = false;
    int m_controlsDisabled = 0;
    bool m_resetPending = false;

    friend class Field;
};

} // namespace db
