#include "platform/db/sequences.h"

#include "platform/db/db_error.h"
#include "platform/db/oracle_functions.h"

#include <QHash>
#include <QMutex>
#include <sqlite3.h>

namespace db {

namespace {

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(QStringLiteral("Sequências: %1: %2")
                          .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

struct Statement
{
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
};

} // namespace

std::shared_ptr<SequenceStore> SequenceStore::forConnection(sqlite3* handle)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<SequenceStore>> stores;
    const char* file = sqlite3_db_filename(handle, "main");
    const QString path = file && *file ? QString::fromUtf8(file) : QString();
    // An in-memory database is private to its connection, and so are its sequences.
    const QString key = path.isEmpty() ? QStringLiteral("memory:%1").arg(quintptr(handle)) : path;
    QMutexLocker lock(&mutex);
    if (auto existing = stores.value(key).lock())
        return existing;
    auto store = std::make_shared<SequenceStore>(path.isEmpty() ? QString() : path + QStringLiteral(".seq"));
    stores.insert(key, store);
    return store;
}

SequenceStore::SequenceStore(const QString& path)
{
    const QByteArray name = path.isEmpty() ? QByteArray(":memory:") : path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_store,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("Não foi possível abrir as sequências em %1").arg(path));
    sqlite3_busy_timeout(m_store, 10000);
    check(m_store,
          sqlite3_exec(
              m_store,
              "CREATE TABLE IF NOT EXISTS SEQUENCES (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER NOT NULL, "
              "INCREMENT_BY INTEGER NOT NULL)",
              nullptr, nullptr, nullptr),
          "create");
}

SequenceStore::~SequenceStore()
{
    sqlite3_close_v2(m_store);
}

void SequenceStore::create(const QString& name, qint64 start, qint64 increment)
{
    Statement s(m_store,
                "INSERT OR REPLACE INTO SEQUENCES (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)");
    s.bind(1, name.toUpper());
    sqlite3_bind_int64(s.stmt, 2, start - increment);
    sqlite3_bind_int64(s.stmt, 3, increment);
    check(m_store, sqlite3_step(s.stmt), "create sequence");
}

bool SequenceStore::exists(const QString& name) const
{
    Statement s(m_store, "SELECT 1 FROM SEQUENCES WHERE NAME = ?1");
    s.bind(1, name.toUpper());
    return sqlite3_step(s.stmt) == SQLITE_ROW;
}

qint64 SequenceStore::nextValue(const QString& name)
{
    Statement s(
        m_store,
        "UPDATE SEQUENCES SET LAST_VALUE = LAST_VALUE + INCREMENT_BY WHERE NAME = ?1 RETURNING LAST_VALUE");
    s.bind(1, name.toUpper());
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW)
        return sqlite3_column_int64(s.stmt, 0);
    check(m_store, rc, "nextval");
    throw OracleError(QStringLiteral("ORA-02289: sequence does not exist"));
}

} // namespace db
