#pragma once

#include "platform/db/field_type.h"
#include "platform/db/params.h"
#include "platform/db/row_set.h"
#include "platform/db/session_context.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3;

namespace db {

class SequenceStore;
class Translator;
struct TranslatedStatement;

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
    // Runs DML, DDL, anonymous blocks, COMMIT/ROLLBACK, SET ROLE. OUT values of a procedure
    // block are not read back: stored procedures go through callProcedure.
    void execute(const QString& sql, const Params& params);
    void callProcedure(const QString& name, Params& params);

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();
    // Runs `work` so that its writes are undone together when it throws (a savepoint).
    void runAtomically(const std::function<void()>& work);

    // Installs the embedded backend's set-up on a SQLite handle (idempotent). Exposed for
    // connections that are not wrapped in a Connection (tools, the host before it hands over).
    static SessionContext& install(sqlite3* handle, const QString& userName);
    static sqlite3* sqliteHandle(const QSqlDatabase& database);

private:
    struct Cache;
    QString columnType(const QString& table, const QString& column);
    const TranslatedStatement& translated(const QString& sql, TranslatedStatement& scratch);
    void run(const TranslatedStatement& statement, const QString& originalSql, const Params& params,
             Result* result);
    void runBlock(const TranslatedStatement& block, const QString& originalSql, const Params& params);
    void runSqlite(const QString& sqliteSql, const QString& originalSql, const Params& params,
                   Result* result);
    static void inferExpressionColumns(Result& result);
    std::shared_ptr<SequenceStore> sequences() const;

    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    SessionContext* m_session = nullptr;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<Translator> m_translator;
};

} // namespace db
