#include "standin/erp/sql_connection.h"

#include "platform/core/error.h"

#include <QSqlError>
#include <atomic>

namespace erp {

SqlConnection::SqlConnection(const QString& connectionName, const QString& databasePath,
                             const QString& userName)
    : m_name(connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        throw platform::Error(QStringLiteral("A conexão \"%1\" já está aberta.").arg(connectionName));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(databasePath);
    database.setUserName(userName);
    if (!database.open()) {
        const QString reason = database.lastError().text();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw platform::Error(
            QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(databasePath, reason));
    }
}

SqlConnection::~SqlConnection()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QString SqlConnection::uniqueName(const QString& prefix)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2").arg(prefix).arg(++counter);
}

} // namespace erp
