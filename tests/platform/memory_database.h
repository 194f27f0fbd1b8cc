#pragma once

#include "platform/db/connection.h"
#include "platform/db/database.h"

#include <QSqlDatabase>
#include <QUuid>
#include <memory>

// An in-memory embedded database shared through a db::Database component, as the host would
// hand it over. Tables are created by each test with the few columns it needs.
class MemoryDatabase
{
public:
    explicit MemoryDatabase(const QString& alias = QStringLiteral("Data_Base"),
                            const QString& user = QStringLiteral("merva"))
        : m_name(QStringLiteral("mem-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.setUserName(user);
        db.open();
        m_database = std::make_unique<db::Database>(alias);
        m_database->attachHandle(m_name);
        exec(QStringLiteral("CREATE TABLE DUAL (DUMMY VARCHAR2(1))"));
        exec(QStringLiteral("INSERT INTO DUAL VALUES ('X')"));
    }
    ~MemoryDatabase()
    {
        m_database.reset();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    db::Database& database() { return *m_database; }
    db::Connection& connection() { return m_database->connection(); }
    const QString& connectionName() const { return m_name; }
    void exec(const QString& oracleSql) { connection().execute(oracleSql, {}); }

private:
    QString m_name;
    std::unique_ptr<db::Database> m_database;
};
