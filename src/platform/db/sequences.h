#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>

struct sqlite3;

namespace db {

// Oracle sequences of the embedded database. Values live outside the database file's
// transactions (in a file beside it, or in memory for an in-memory database), so that a rollback
// never gives a number back, as on Oracle.
//
// A value is handed out only once the draw that took it has committed: the draw takes the
// store's write lock when it begins (waiting for another process's draw up to the busy timeout)
// and a commit that fails raises. The store of a database that has tables but no sequence file
// (the file was lost, or removed while in use) refuses to draw rather than start from nothing.
//
// The store's commits are not synced by SQLite. A draw made while the database holds a write
// transaction writes the value drawn into that transaction too (a table of the database, one row
// per sequence), and every draw starts from the higher of the store's value and that row: a power
// cut may leave the store behind, but never behind a number that a committed row holds, so the
// transaction's own commit is the only sync it costs. Work undone in that transaction takes the row
// with it: the store syncs then (undone). Any other draw syncs the store before its value is
// returned.
class SequenceStore : public std::enable_shared_from_this<SequenceStore>
{
public:
    // The store of the database that `handle` has open as `schema` ("main", or the name a linked
    // database is attached under); created on first use. A schema the handle does not have is
    // ORA-02019, as a link that names no database.
    static std::shared_ptr<SequenceStore> forConnection(sqlite3* handle, const QString& schema = QStringLiteral("main"));

    // Empty path: in memory. Without `mayCreate` a missing file is not created: drawing from the
    // store raises until a sequence is created in it.
    explicit SequenceStore(const QString& path, bool mayCreate = true);
    ~SequenceStore();
    SequenceStore(const SequenceStore&) = delete;
    SequenceStore& operator=(const SequenceStore&) = delete;

    void create(const QString& name, qint64 start, qint64 increment); // replaces an existing one
    bool exists(const QString& name);
    // Throws OracleError: ORA-02289 for an unknown name, ORA-00054 when another draw keeps the
    // store locked past the timeout, the store's own failure (a full disk...) otherwise. `handle`
    // is the connection drawing, which has this store's database open as `schema`; without it the
    // value is synced as a draw outside a transaction.
    qint64 nextValue(const QString& name, sqlite3* handle = nullptr,
                     const QString& schema = QStringLiteral("main"));

    // Work of the connection `handle` was undone: a rollback, a savepoint rolled back to, a failed
    // statement, the connection closed in a transaction. The rows that recorded its draws went with
    // it, while the program may still hold a number drawn there and store it later (a failed save
    // retried with its key): every store that drew for that connection without syncing syncs now.
    static void undone(sqlite3* handle);

private:
    void open(bool create);
    void checkPresent(); // the file is still where it was opened
    bool syncLog();      // with m_mutex held
    void syncDrawsOf(sqlite3* handle);

    QString m_path;
    sqlite3* m_store = nullptr;
    QMutex m_mutex; // one store serves every connection of its database in this process
    // The connections whose transactions recorded draws not synced in the store yet.
    QSet<sqlite3*> m_unsyncedDraws;
    bool m_syncOwed = false; // a sync after undone work failed: the next draw syncs first
};

} // namespace db
