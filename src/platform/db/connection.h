#pragma once

#include "platform/db/field_type.h"
#include "platform/db/params.h"
#include "platform/db/row_set.h"
#include "platform/db/session_context.h"
#include "platform/db/sql_compiler.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SequenceStore;
class Translator;
struct TranslatedStatement;
struct Prepared;

// One live connection of the embedded backend. Every statement arrives in Oracle's dialect and is
// translated once per text (cached) before SQLite sees it. Whoever opened the QtSql connection,
// the set-up below runs once per SQLite handle: WAL, busy timeout, double-quoted strings off,
// case-sensitive LIKE, the Oracle functions, sequences and the emulated ERP routines.
class Connection
{
public:
    using Column = ColumnInfo;
    using Result = RowSet;

    // Wraps an open QtSql connection of the SQLite driver (the host's or our own).
    explicit Connection(const QSqlDatabase& database);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_handle; }
    SessionContext& session() const { return *m_session; }
    QString connectionName() const { return m_connectionName; }

    Result select(const QString& sql, const Params& params);
    // The SQLite text a statement becomes for these parameters (benchmarks and diagnostics).
    QString translatedSql(const QString& sql, const Params& params);
    // Runs DML, DDL, anonymous blocks, COMMIT/ROLLBACK, SET ROLE. OUT values of a procedure
    // block are not read back: stored procedures go through callProcedure. Returns the rows an
    // INSERT, UPDATE or DELETE changed (rows changed by cascades not counted), -1 for the rest.
    qint64 execute(const QString& sql, const Params& params);
    void callProcedure(const QString& name, Params& params);

    // Transactions take the write lock when they begin: another writer is waited for (the busy
    // timeout, 10 s) rather than met halfway, when a transaction that has read could no longer
    // wait. A lock still held after the wait is ORA-00054. Statements that write outside a
    // transaction (a block, a select calling a routine that writes, an apply of cached updates)
    // run in one of their own, taken the same way.
    bool inTransaction() const;
    void startTransaction();
    void commit(); // a failed commit raises and leaves the transaction open for a rollback
    void rollback();
    // Runs `work` so that its writes are undone together when it throws (a savepoint).
    void runAtomically(const std::function<void()>& work);

    // Installs the embedded backend's set-up on a SQLite handle (idempotent). Exposed for
    // connections that are not wrapped in a Connection (tools, the host before it hands over).
    static SessionContext& install(sqlite3* handle, const QString& userName);
    static sqlite3* sqliteHandle(const QSqlDatabase& database);

private:
    struct Cache;
    // Columns of a table or view of this database (flat name), for the translator.
    std::optional<std::vector<sql::CatalogColumn>> tableColumns(const QString& table);
    // The translation of a text for the kinds of these parameters, cached with its statement.
    Prepared& prepared(const QString& sql, const Params& params);
    void bind(sqlite3_stmt* stmt, const Params& params, std::vector<int>* indexes, const QString& originalSql);
    void step(sqlite3_stmt* stmt, const QString& originalSql, Result* result, Prepared* prepared,
              const TranslatedStatement& statement);
    void run(Prepared& p, const QString& originalSql, const Params& params);
    void runPrepared(Prepared& p, const QString& originalSql, const Params& params, Result* result);
    void runBlock(const TranslatedStatement& block, const QString& originalSql, const Params& params);
    void runSqlite(const TranslatedStatement& statement, const QString& originalSql, const Params& params);
    // Begins a write transaction when none is open; true when it did (the caller then ends it).
    bool beginWriteIfNone(bool writes);
    void commitOwn();       // commits a transaction begun by beginWriteIfNone, rolling back on failure
    // Runs work in a write transaction of its own when it writes and none is open (committed at
    // its end, rolled back when it fails); inside an open transaction the caller ends it.
    void withWriteLock(bool writes, const std::function<void()>& work);
    void rollbackQuietly(); // after a failure that is being reported
    // Savepoints the session established, oldest first, as Oracle keeps them: outside a transaction
    // every statement commits on its own, which erases them (ORA-01086 for a ROLLBACK TO after).
    std::vector<QString>& savepoints();
    void establishSavepoint(const QString& name);
    // Undoes back to the savepoint; returns its position. Nothing is undone when it is unknown.
    size_t rollbackToSavepoint(const QString& name, const QString& originalSql);
    // The statements the routines of a statement prepared live as long as the statement runs:
    // kept on the handle past it, they would keep the host from closing the handle.
    void forgetRoutineStatements();
    std::shared_ptr<SequenceStore> sequences() const;

    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    SessionContext* m_session = nullptr;
    // Which state of the handle m_session belongs to (the handle may be closed under us).
    quint64 m_generation = 0;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<Translator> m_translator;
    std::vector<std::unique_ptr<Prepared>> m_definitions; // run once, never cached
    std::vector<QString> m_savepoints;
    qint64 m_rowsChanged = -1;
    int m_running = 0; // statements stepping now, nested ones included
};

} // namespace db
