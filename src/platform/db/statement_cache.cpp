#include "platform/db/statement_cache.h"

#include <sqlite3.h>

namespace db {

void StatementCache::clear()
{
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
}

sqlite3_stmt* StatementCache::take(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        return nullptr;
    sqlite3_stmt* s = it.value();
    m_statements.erase(it);
    return s;
}

void StatementCache::give(const QString& sql, sqlite3_stmt* stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_statements.size() >= 256)
        clear();
    if (m_statements.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    m_statements.insert(sql, stmt);
}

} // namespace db
