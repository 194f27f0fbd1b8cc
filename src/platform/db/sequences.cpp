#include "platform/db/sequences.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/sqlite_errors.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>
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
    Statement(sqlite3* handle, sqlite3_stmt* prepared) : db(handle), stmt(prepared) {}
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

// Every store of this process, by database file.
struct Stores
{
    QMutex mutex;
    QHash<QString, std::weak_ptr<SequenceStore>> byFile;
};

Stores& stores()
{
    static Stores all;
    return all;
}

} // namespace

std::shared_ptr<SequenceStore> SequenceStore::forConnection(sqlite3* handle, const QString& schema)
{
    QMutex& mutex = stores().mutex;
    QHash<QString, std::weak_ptr<SequenceStore>>& stores = db::stores().byFile;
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
    // SQLite (NORMAL): a draw outside a transaction of the database syncs it itself, one inside is
    // kept safe by that transaction (see nextValue).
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

[[noreturn]] void syncFailed(const QString& path)
{
    throw OracleError(QStringLiteral("ORA-27072: File I/O error\nORA-01110: data file: '%1'").arg(path));
}

// The table of the database that holds, for each sequence, the highest value a transaction drew.
// STORE_ROW is the sequence's row in the store: a sequence created again starts afresh.
QByteArray drawnTable(const QString& schema)
{
    QString quoted = schema;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("\"%1\".ORA__SEQUENCE_DRAWN").arg(quoted).toUtf8();
}

// The value a committed transaction of the database recorded for the sequence, when there is one.
std::optional<qint64> recordedValue(sqlite3* handle, const QString& schema, const QString& name, qint64 storeRow)
{
    const QByteArray sql = "SELECT LAST_VALUE FROM " + drawnTable(schema) + " WHERE NAME = ?1 AND STORE_ROW = ?2";
    sqlite3_stmt* stmt = nullptr;
    // No table yet: no transaction has drawn.
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, storeRow);
    const int rc = sqlite3_step(stmt);
    std::optional<qint64> value;
    if (rc == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw OracleError(oracleMessage(handle, rc));
    return value;
}

void recordValue(sqlite3* handle, const QString& schema, const QString& name, qint64 storeRow, qint64 value)
{
    const QByteArray table = drawnTable(schema);
    const QByteArray sql = "INSERT INTO " + table + " (NAME, STORE_ROW, LAST_VALUE) VALUES (?1, ?2, ?3) "
                                                    "ON CONFLICT (NAME) DO UPDATE SET STORE_ROW = excluded.STORE_ROW, "
                                                    "LAST_VALUE = excluded.LAST_VALUE";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        const QByteArray create = "CREATE TABLE IF NOT EXISTS " + table +
                                  " (NAME TEXT PRIMARY KEY, STORE_ROW INTEGER NOT NULL, LAST_VALUE INTEGER NOT NULL)";
        check(handle, sqlite3_exec(handle, create.constData(), nullptr, nullptr, nullptr));
        check(handle, sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr));
    }
    Statement s(handle, stmt);
    s.bind(1, name);
    sqlite3_bind_int64(stmt, 2, storeRow);
    sqlite3_bind_int64(stmt, 3, value);
    s.step();
}

} // namespace

void SequenceStore::create(const QString& name, qint64 start, qint64 increment)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        open(true);
    // A new row (a rowid above every other) even when it replaces the sequence: what transactions
    // recorded for the old one no longer counts.
    Statement s(m_store,
                "INSERT OR REPLACE INTO SEQUENCES (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)");
    s.bind(1, name.toUpper());
    sqlite3_bind_int64(s.stmt, 2, start - increment);
    sqlite3_bind_int64(s.stmt, 3, increment);
    s.step();
    // A sequence made must be on disk before anything draws from it, or a power cut could give its
    // first numbers again.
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
    return log->pMethods->xSync(log, SQLITE_SYNC_FULL) == SQLITE_OK;
}

void SequenceStore::undone(sqlite3* handle)
{
    std::vector<std::shared_ptr<SequenceStore>> live;
    {
        QMutexLocker lock(&stores().mutex);
        for (const auto& weak : std::as_const(stores().byFile))
            if (auto store = weak.lock())
                live.push_back(std::move(store));
    }
    for (const auto& store : live)
        store->syncDrawsOf(handle);
}

void SequenceStore::syncDrawsOf(sqlite3* handle)
{
    QMutexLocker lock(&m_mutex);
    if (!m_unsyncedDraws.contains(handle))
        return;
    // Called where nothing may be thrown (SQLite's rollback hook): a failed sync is owed, and the
    // store hands out no number before it is paid.
    if (syncLog())
        m_unsyncedDraws.clear();
    else
        m_syncOwed = true;
}

qint64 SequenceStore::nextValue(const QString& name, sqlite3* handle, const QString& schema)
{
    const QString key = name.toUpper();
    // In memory nothing outlives the process; on a file the database's transaction carries the
    // value only while it holds the write lock (every transaction of this system begins as a
    // writer; one that has only read is not made to wait for the lock by a draw).
    const bool onFile = !m_path.isEmpty() && handle;
    const bool recorded = onFile && sqlite3_txn_state(handle, schema.toUtf8().constData()) == SQLITE_TXN_WRITE;
    QMutexLocker lock(&m_mutex);
    checkPresent();
    if (m_syncOwed) {
        if (!syncLog())
            syncFailed(m_path);
        m_syncOwed = false;
        m_unsyncedDraws.clear();
    }
    check(m_store, sqlite3_exec(m_store, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    qint64 value = 0;
    qint64 storeRow = 0;
    try {
        qint64 last = 0;
        qint64 increment = 0;
        {
            Statement s(m_store, "SELECT rowid, LAST_VALUE, INCREMENT_BY FROM SEQUENCES WHERE NAME = ?1");
            s.bind(1, key);
            if (s.step() != SQLITE_ROW)
                throw OracleError(QStringLiteral("ORA-02289: sequence does not exist"));
            storeRow = sqlite3_column_int64(s.stmt, 0);
            last = sqlite3_column_int64(s.stmt, 1);
            increment = sqlite3_column_int64(s.stmt, 2);
        }
        // The store lost writes that a power cut took: the database knows how far it had gone.
        if (const auto committed = onFile ? recordedValue(handle, schema, key, storeRow) : std::nullopt)
            last = increment > 0 ? std::max(last, *committed) : std::min(last, *committed);
        value = last + increment;
        {
            Statement s(m_store, "UPDATE SEQUENCES SET LAST_VALUE = ?2 WHERE rowid = ?1");
            sqlite3_bind_int64(s.stmt, 1, storeRow);
            sqlite3_bind_int64(s.stmt, 2, value);
            s.step();
        }
        check(m_store, sqlite3_exec(m_store, "COMMIT", nullptr, nullptr, nullptr));
    } catch (...) {
        if (!sqlite3_get_autocommit(m_store))
            sqlite3_exec(m_store, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (recorded) {
        m_unsyncedDraws.insert(handle);
        lock.unlock();
        recordValue(handle, schema, key, storeRow, value);
    } else if (!syncLog()) {
        syncFailed(m_path);
    } else {
        m_unsyncedDraws.clear(); // the sync kept every draw before this one too
    }
    return value;
}

} // namespace db
