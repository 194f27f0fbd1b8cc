#include "test_database.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "standin/erp/erp_database.h"

namespace {

QString newConnectionName()
{
    // Routines are installed when a connection opens, so they must be registered first.
    erp::registerRoutines();
    return erp::SqlConnection::uniqueName(QStringLiteral("test_db"));
}

} // namespace

TestDatabase::TestDatabase(const QString& alias)
    : m_sql(newConnectionName(), QStringLiteral(":memory:")),
      m_database(std::make_unique<db::Database>(alias))
{
    m_database->attachHandle(m_sql.name());
    erp::createSchema(connection());
}

TestDatabase::TestDatabase(const OnFile& file, const QString& alias)
    : m_sql(newConnectionName(), file.path), m_database(std::make_unique<db::Database>(alias))
{
    m_database->setParams({QStringLiteral("SERVER NAME=") + file.path,
                           QStringLiteral("USER NAME=") + QString::fromLatin1(erp::kUserName)});
    m_database->attachHandle(m_sql.name());
}

TestDatabase::~TestDatabase()
{
    m_database->close();
    m_database.reset();
}

db::Connection& TestDatabase::connection()
{
    return m_database->connection();
}

void TestDatabase::exec(const QString& oracleSql, const db::Params& params)
{
    connection().execute(oracleSql, params);
}
