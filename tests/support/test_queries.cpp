#include "support/test_queries.h"

#include "platform/db/connection.h"

QVariant scalar(TestDatabase& database, const QString& oracleSql, const db::Params& bound)
{
    const auto result = database.connection().select(oracleSql, bound);
    return result.rows.empty() ? QVariant() : result.rows.front().front();
}
