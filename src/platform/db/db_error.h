#pragma once

#include "platform/core/error.h"

namespace db {

// A failure reported by the database (or by the embedded backend on its behalf). The message is
// the database's own text ("ORA-00001: ..."); the statement is kept for the technical details.
class DbError : public platform::Error
{
public:
    explicit DbError(QString message, QString statement = {})
        : platform::Error(std::move(message)), m_statement(std::move(statement))
    {}
    const QString& statement() const noexcept { return m_statement; }

private:
    QString m_statement;
};

// A row that is no longer as it was read: another user changed or deleted it in the meantime, so
// the update or delete found nothing. The message says so in the user's words.
class StaleRowError : public DbError
{
public:
    using DbError::DbError;
};

} // namespace db
