#pragma once

#include "standin/erp/sql_connection.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace host {

// The host's own session on the embedded database: the QtSql connection whose name the module
// receives in DBSync, set up as the ERP sets up its sessions.
class HostSession
{
public:
    // Name of the host's QtSql connection.
    static constexpr const char* kConnectionName = "HOST";

    explicit HostSession(const QString& databasePath);
    ~HostSession();

    // NLS settings and the session's company, as every ERP session starts.
    void setUp(int company);

    // Replaces the start-up parameters in merva.merva_session ('*BDE*' + name, value, order),
    // dropping any that an earlier start left behind.
    void writeStartupParameters(const std::vector<std::pair<QString, QString>>& parameters);

    // What DBSync receives: the NUL-terminated UTF-8 name of the connection.
    const QByteArray& handle() const { return m_handle; }

    db::Connection& connection() { return *m_connection; }

private:
    erp::SqlConnection m_sql;
    std::unique_ptr<db::Connection> m_connection;
    QByteArray m_handle;
};

} // namespace host
