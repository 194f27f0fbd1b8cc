/*
 * Runs the SQL that emulated routines need and keeps the list of those routines. queryValue(),
 * queryRows() and exec() each borrow a prepared statement from the session's cache, or prepare it,
 * and RoutineStatement gives it back when it goes out of scope. The registry is one shared object
 * that upper-cases names both when storing and when looking up, so callers may write them in
 * either case.
 */
#include "platform/db/routine_registry.h"

#include "platform/db/db_error.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/session_context.h"
#include "platform/db/sqlite_errors.h"
#include "platform/db/sqlite_values.h"
#include "platform/db/statement_cache.h"

#include <sqlite3.h>

namespace db {

namespace {

// A statement of a routine, kept between its runs while the calling statement runs.
struct RoutineStatement
{
    sqlite3* db;
    // Members are initialised in the order declared: cache must stand before stmt, whose
    // initialiser takes from it. sql is a reference, so the caller's text must outlive this
    // object.
    StatementCache& cache;
    const QString& sql;
    sqlite3_stmt* stmt = nullptr;
    RoutineStatement(sqlite3* handle, SessionContext& session, const QString& text, const QVariantList& args)
        : db(handle), cache(statementsOf(session)), sql(text), stmt(cache.take(text))
    {
        if (!stmt) {
            const QByteArray utf8 = sql.toUtf8();
            const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                throw OracleError(oracleMessage(db, rc));
            }
        }
        // SQLite numbers parameters from 1, so args[0] goes to ?1.
        for (int i = 0; i < args.size(); ++i)
            bindValue(stmt, i + 1, args[i]);
    }
    ~RoutineStatement() { cache.give(sql, stmt); }
    // A copy would give the same statement back twice.
    RoutineStatement(const RoutineStatement&) = delete;
    RoutineStatement& operator=(const RoutineStatement&) = delete;

    static StatementCache& statementsOf(SessionContext& session)
    {
        if (!session.routineStatements)
            session.routineStatements = std::make_shared<StatementCache>();
        return *session.routineStatements;
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw OracleError(oracleMessage(db, rc));
        return false;
    }
};

} // namespace

// Steps once, so later rows are not read. The value is fetched before p gives the statement back.
// A null column and a missing row look the same to the caller.
QVariant RoutineContext::queryValue(const QString& sql, const QVariantList& args) const
{
    RoutineStatement p(m_handle, m_session, sql, args);
    return p.step() ? columnValue(p.stmt, 0) : QVariant();
}

QList<QVariantList> RoutineContext::queryRows(const QString& sql, const QVariantList& args) const
{
    RoutineStatement p(m_handle, m_session, sql, args);
    QList<QVariantList> rows;
    const int columns = sqlite3_column_count(p.stmt);
    while (p.step()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << columnValue(p.stmt, c);
        rows << row;
    }
    return rows;
}

void RoutineContext::exec(const QString& sql, const QVariantList& args) const
{
    RoutineStatement p(m_handle, m_session, sql, args);
    while (p.step()) {
    }
}

RoutineRegistry& RoutineRegistry::instance()
{
    static RoutineRegistry registry;
    return registry;
}

void RoutineRegistry::add(const QString& fullName, Kind kind, int argumentCount, Routine routine, Access access)
{
    const QString name = fullName.toUpper();
    // The same name with the same count replaces the earlier entry, even when the kind differs;
    // another count is a separate overload. Adding may move the entries, so a pointer from find()
    // must not be kept across it.
    std::erase_if(m_entries,
                  [&](const Entry& e) { return e.name == name && e.argumentCount == argumentCount; });
    m_entries.push_back({name, kind, argumentCount, std::move(routine), access == Access::Writes});
}

void RoutineRegistry::addFunction(const QString& fullName, int argumentCount, Routine routine, Access access)
{
    add(fullName, Kind::Function, argumentCount, std::move(routine), access);
}

void RoutineRegistry::addProcedure(const QString& fullName, int argumentCount, Routine routine, Access access)
{
    add(fullName, Kind::Procedure, argumentCount, std::move(routine), access);
}

void RoutineRegistry::addConnectionSetup(ConnectionSetup setup)
{
    m_setups.push_back(std::move(setup));
}

// The argument count is not looked at: of several overloads, the one standing first in the list is
// returned.
const RoutineRegistry::Entry* RoutineRegistry::find(const QString& fullName) const
{
    const QString name = fullName.toUpper();
    for (const Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void RoutineRegistry::addSynonym(const QString& name, const QString& target)
{
    m_synonyms.insert(name.toUpper(), target.toUpper());
}

// Resolves one step only: a target that is itself a synonym is not followed.
QString RoutineRegistry::synonym(const QString& name) const
{
    return m_synonyms.value(name.toUpper());
}

} // namespace db
