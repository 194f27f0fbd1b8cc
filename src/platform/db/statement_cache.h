#pragma once

#include <QHash>
#include <QString>

struct sqlite3_stmt;

namespace db {

// Prepared SQLite statements kept by their text for the next run on the same handle. A statement
// is taken out while it runs, so that a run nested inside it (a routine called by the statement
// running the same text) prepares its own; it is given back, reset, when it is done.
class StatementCache
{
public:
    StatementCache() = default;
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Finalizes every statement kept: before the handle closes, or when definitions change.
    void clear();
    // The statement kept for this text, now the caller's; null when none is.
    sqlite3_stmt* take(const QString& sql);
    // Keeps a statement the caller is done with (it is reset here).
    void give(const QString& sql, sqlite3_stmt* stmt);

private:
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace db
