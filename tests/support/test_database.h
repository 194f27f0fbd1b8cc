#pragma once

#include "platform/db/params.h"
#include "standin/erp/sql_connection.h"

#include <QString>
#include <memory>

namespace db {
class Connection;
class Database;
} // namespace db

// A private in-memory ERP database for one test: the schema without demo data, and the database
// component ("Data_Base" unless told otherwise) attached to it as the host's handle would be.
// OnFile: a database file that already holds the schema (emptySchemaDatabase, copied), for code
// that opens connections of its own from the component's parameters ("SERVER NAME", "USER NAME").
class TestDatabase
{
public:
    struct OnFile
    {
        QString path;
    };

    explicit TestDatabase(const QString& alias = QStringLiteral("Data_Base"));
    explicit TestDatabase(const OnFile& file, const QString& alias = QStringLiteral("Data_Base"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    db::Database& database() { return *m_database; }
    db::Connection& connection();
    // Name of the QtSql connection underneath (what the host hands to DBSync).
    const QString& connectionName() const { return m_sql.name(); }

    // Runs one statement written for Oracle, typically the INSERT of a row the case needs.
    void exec(const QString& oracleSql, const db::Params& params = {});

private:
    erp::SqlConnection m_sql;
    std::unique_ptr<db::Database> m_database;
};
