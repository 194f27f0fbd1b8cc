#pragma once

#include "standin/erp/sql_connection.h"

#include <QString>
#include <memory>

namespace db {
class Connection;
class Database;
} // namespace db

namespace host {

// The host's shared data module for the point of sale (Global_Library): its second connection to
// the same database, registered as the component "DBXConnection", on which the module runs every
// point-of-sale statement. Set up as every ERP session (NLS settings, the company). The module does
// not create it; it finds it by name while this object lives.
class GlobalLibrary
{
public:
    static constexpr const char* kComponente = "DBXConnection";

    GlobalLibrary(const QString& databasePath, int company);
    ~GlobalLibrary();
    GlobalLibrary(const GlobalLibrary&) = delete;
    GlobalLibrary& operator=(const GlobalLibrary&) = delete;

    db::Database& DBXConnection() { return *m_database; }

private:
    erp::SqlConnection m_sql;
    std::unique_ptr<db::Connection> m_sessao;
    std::unique_ptr<db::Database> m_database;
};

} // namespace host
