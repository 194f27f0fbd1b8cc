#include "platform/db/sequences.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/sqlite_errors.h"

#include <QFileInfo>
#include <QHash>
#include <vector>
#include <sqlite3.h>

namespace db {

namespace {

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw OracleError(oracleMessage(db, rc));
}

struct Statement
{
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* handle, const char* sql) : db(handle)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    int step()
    {
        const int rc = sqlite3_step(stmt);
        check(db, rc);
        return rc;
    }
};

[[noreturn]] void fileMissing(const QString& path)
{
    throw OracleError(QStringLiteral("ORA-01116: error in opening database file\nORA-01110: data file: '%1'\n"
                                     "ORA-27041: unable to open file")
                          .arg(path));
}

bool hasTables(sqlite3* handle)
{
    sqlite3_stmt* stmt = nullptr;
    bool any = false;
    if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &stmt, nullptr) == SQLITE_OK)
        any = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return any;
}

} // namespace

std::shared_ptr<SequenceStore> SequenceStore::forConnection(sqlite3* handle, const QString& schema)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<SequenceStore>> stores;
    const char* file = sqlite3_db_filename(handle, schema.toUtf8().constData());
    if (!file)
        throw OracleError(QStringLiteral("ORA-02019: connection description for remote database not found"));
    const QString path = *file ? QString::fromUtf8(file) : QString();
    // An in-memory database is private to its connection, and so are its sequences.
    const QString key =
        path.isEmpty() ? QStringLiteral("memory:%1:%2").arg(quintptr(handle)).arg(schema) : path;
    QMutexLocker lock(&mutex);
    if (auto existing = stores.value(key).lock())
        return existing;
    const QString storePath = path.isEmpty() ? QString() : path + QStringLiteral(".seq");
    // A new database gets its store; one that already holds tables must find its own.
    const bool mayCreate = path.isEmpty() || QFileInfo::exists(storePath) || !hasTables(handle);
    auto store = std::make_shared<SequenceStore>(storePath, mayCreate);
    stores.insert(key, store);
    return store;
}

SequenceStore::SequenceStore(const QString& path, bool mayCreate) : m_path(path)
{
    if (mayCreate)
        open(true);
}

SequenceStore::~SequenceStore()
{
    sqlite3_close_v2(m_store);
}

void SequenceStore::open(bool create)
{
    const QByteArray name = m_path.isEmpty() ? QByteArray(":memory:") : m_path.toUtf8();
    sqlite3* store = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(name.constData(), &store, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = oracleMessage(store, rc);
        sqlite3_close_v2(store);
        throw OracleError(message);
    }
    sqlite3_busy_timeout(store, 10000);
    sqlite3_extended_result_codes(store, 1);
    // A draw is a commit of its own, several per saved row: in the default rollback journal each
    // costs a journal file made, synced, its directory synced and removed. The write-ahead log is
    // shared by the processes of this machine as the journal was; its commits are not synced by
    // SQLite (NORMAL) but by nextValue and syncPending, so that the draws of one transaction of the
    // database go to disk in one sync, before that transaction ends: a power cut never gives again
    // a number that a committed row holds.
    if (!m_path.isEmpty()) {
        const int modo = sqlite3_exec(store, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr,
                                      nullptr, nullptr);
        if (modo != SQLITE_OK) {
            const QString message = oracleMessage(store, modo);
            sqlite3_close_v2(store);
            throw OracleError(message);
        }
    }
    const int created = sqlite3_exec(store,
                                     "CREATE TABLE IF NOT EXISTS SEQUENCES (NAME TEXT PRIMARY KEY, "
                                     "LAST_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL)",
                                     nullptr, nullptr, nullptr);
    if (created != SQLITE_OK) {
        const QString message = oracleMessage(store, created);
        sqlite3_close_v2(store);
        throw OracleError(message);
    }
    m_store = store;
}

void SequenceStore::checkPresent()
{
    if (!m_store)
        fileMissing(m_path);
    int moved = 0;
    if (!m_path.isEmpty() &&
        sqlite3_file_control(m_store, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        fileMissing(m_path);
}

namespace {

// The stores whose draws wait for a sync, by the transactions of the database that drew them.
QMutex g_pendingMutex;
std::vector<std::weak_ptr<SequenceStore>> g_pending;

[[noreturn]] void syncFailed(const QString& path)
{
    throw OracleError(QStringLiteral("ORA-27072: File I/O error\nORA-01110: data file: '%1'").arg(path));
}

} // namespace

void SequenceStore::create(const QString& name, qint64 start, qint64 increment)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        open(true);
    Statement s(m_store,
                "INSERT OR REPLACE INTO SEQUENCES (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)");
    s.bind(1, name.toUpper());
    sqlite3_bind_int64(s.stmt, 2, start - increment);
    sqlite3_bind_int64(s.stmt, 3, increment);
    s.step();
    // The store's commits are not synced by SQLite: a sequence made must be on disk before anything
    // draws from it, or a power cut could give its first numbers again.
    if (!syncLog())
        syncFailed(m_path);
}

bool SequenceStore::exists(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return false;
    Statement s(m_store, "SELECT 1 FROM SEQUENCES WHERE NAME = ?1");
    s.bind(1, name.toUpper());
    return s.step() == SQLITE_ROW;
}


bool SequenceStore::syncLog()
{
    if (!m_store || m_path.isEmpty())
        return true;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(m_store, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
        return false;
    // No log open: nothing was written since the last checkpoint, which synced.
    if (!log || !log->pMethods)
        return true;
    m_syncPending = false;
    return log->pMethods->xSync(log, SQLITE_SYNC_FULL) == SQLITE_OK;
}

bool SequenceStore::syncPending()
{
    std::vector<std::weak_ptr<SequenceStore>> pending;
    {
        QMutexLocker lock(&g_pendingMutex);
        pending.swap(g_pending);
    }
    bool ok = true;
    for (const std::weak_ptr<SequenceStore>& weak : pending) {
        const std::shared_ptr<SequenceStore> store = weak.lock();
        if (!store)
            continue;
        QMutexLocker lock(&store->m_mutex);

        if (store->m_syncPending && !store->syncLog()) {
            store->m_syncPending = true;
            ok = false;
        }
    }
    if (!ok) {
        // Kept for the next transaction's end to try again.
        QMutexLocker lock(&g_pendingMutex);
        for (const std::weak_ptr<SequenceStore>& weak : pending)
            if (const auto store = weak.lock(); store && store->m_syncPending)
                g_pending.push_back(weak);
    }
    return ok;
}

qint64 SequenceStore::nextValue(const QString& name, bool syncLater)
{
    const qint64 value = draw(name);
    const std::weak_ptr<SequenceStore> self = weak_from_this();
    if (m_path.isEmpty())
        return value;
    if (syncLater && !self.expired()) {
        {
            QMutexLocker lock(&m_mutex);
            m_syncPending = true;
        }
        QMutexLocker lock(&g_pendingMutex);
        g_pending.push_back(self);
        return value;
    }
    QMutexLocker lock(&m_mutex);
    if (!syncLog())
        syncFailed(m_path);
    return value;
}

qint64 SequenceStore::draw(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    checkPresent();
    check(m_store, sqlite3_exec(m_store, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    try {
        qint64 value = 0;
        {
            Statement s(m_store, "UPDATE SEQUENCES SET LAST_VALUE = LAST_VALUE + INCREMENT_BY WHERE NAME = ?1 "
                                 "RETURNING LAST_VALUE");
            s.bind(1, name.toUpper());
            if (s.step() != SQLITE_ROW)
                throw OracleError(QStringLiteral("ORA-02289: sequence does not exist"));
            value = sqlite3_column_int64(s.stmt, 0);
            s.step(); // to its end: the change is complete before the commit
        }
        check(m_store, sqlite3_exec(m_store, "COMMIT", nullptr, nullptr, nullptr));
        return value;
    } catch (...) {
        if (!sqlite3_get_autocommit(m_store))
            sqlite3_exec(m_store, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace db
