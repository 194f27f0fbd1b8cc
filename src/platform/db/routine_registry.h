#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

struct sqlite3;

namespace db {

struct SessionContext;

// What an emulated database routine sees: its session and the connection it runs on. Helpers
// run statements written for the embedded database itself (flattened names, SQLite syntax).
class RoutineContext
{
public:
    RoutineContext(sqlite3* handle, SessionContext& session) : m_handle(handle), m_session(session) {}
    sqlite3* handle() const { return m_handle; }
    SessionContext& session() const { return m_session; }

    // These prepare a text once while the statement that called the routine runs.
    // First column of the first row, null when there is no row. `args` bind to ?1, ?2, ...
    QVariant queryValue(const QString& sql, const QVariantList& args = {}) const;
    // All rows, each a list of column values.
    QList<QVariantList> queryRows(const QString& sql, const QVariantList& args = {}) const;
    void exec(const QString& sql, const QVariantList& args = {}) const;

private:
    sqlite3* m_handle;
    SessionContext& m_session;
};

// Emulated package routines of the ERP database, registered by their full Oracle name
// ("MERVA.PKG_MERVA.GET_EMPRESA") and installed on every embedded-database connection.
// A routine raises db::OracleError (see oracle_functions.h) with an Oracle-shaped message.
// Arguments are passed by reference so that procedures can hand back OUT and IN OUT values.
class RoutineRegistry
{
public:
    using Routine = std::function<QVariant(RoutineContext&, QVariantList& args)>;
    using ConnectionSetup = std::function<void(RoutineContext&)>;

    enum class Kind { Function, Procedure };
    // Whether a routine writes to the database's tables (session state and the session's
    // temporary tables do not count). A statement that calls one takes the write lock before it
    // reads, so that it waits for another writer instead of failing when it must write.
    enum class Access { Reads, Writes };
    struct Entry
    {
        QString name; // upper case, dotted
        Kind kind;
        int argumentCount; // -1: any
        Routine routine;
        bool writes = false;
    };

    static RoutineRegistry& instance();

    void addFunction(const QString& fullName, int argumentCount, Routine routine, Access access = Access::Reads);
    void addProcedure(const QString& fullName, int argumentCount, Routine routine, Access access = Access::Writes);
    // Runs on every new embedded connection after the built-in set-up (session-private tables...).
    void addConnectionSetup(ConnectionSetup setup);

    const Entry* find(const QString& fullName) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    const std::vector<ConnectionSetup>& connectionSetups() const { return m_setups; }

    // Unqualified names that resolve to another schema's object ("SQ_ITEM_PEDIDO_LOTE" ->
    // "MERVA_VEN.SQ_ITEM_PEDIDO_LOTE"), as Oracle synonyms do.
    void addSynonym(const QString& name, const QString& target);
    QString synonym(const QString& name) const;

private:
    void add(const QString& fullName, Kind kind, int argumentCount, Routine routine, Access access);

    std::vector<Entry> m_entries;
    std::vector<ConnectionSetup> m_setups;
    QHash<QString, QString> m_synonyms;
};

} // namespace db
