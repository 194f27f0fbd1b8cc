#pragma once

#include <QString>
#include <memory>

struct sqlite3;

namespace db {

// Oracle sequences of the embedded database. Values live outside the database file's
// transactions (in a file beside it, or in memory for an in-memory database), so that a rollback
// never gives a number back, as on Oracle.
class SequenceStore
{
public:
    // The store of the database that `handle` has open; created on first use.
    static std::shared_ptr<SequenceStore> forConnection(sqlite3* handle);

    explicit SequenceStore(const QString& path); // empty path: in memory
    ~SequenceStore();
    SequenceStore(const SequenceStore&) = delete;
    SequenceStore& operator=(const SequenceStore&) = delete;

    void create(const QString& name, qint64 start, qint64 increment); // replaces an existing one
    bool exists(const QString& name) const;
    qint64 nextValue(const QString& name); // throws OracleError ORA-02289 for an unknown name

private:
    sqlite3* m_store = nullptr;
};

} // namespace db
