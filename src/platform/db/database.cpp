/*
 * Keeps one connection per named component, either shared by the host or opened here, and lets
 * callers find the component by alias. connection() opens on demand, and the transaction calls
 * pass through to the Connection object. close() works from the users inwards: data sets first,
 * then the Connection, then the QtSql entry, because QtSql expects a connection to be unused when
 * it is removed. m_ownConnectionName is set only for a connection opened here, so only such a
 * connection is closed and removed from QtSql.
 */
#include "platform/db/database.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace db {

namespace {

std::vector<Database*>& registry()
{
    // Created during the first constructor call, so it outlives a Database with static storage,
    // whose destructor still needs it.
    static std::vector<Database*> all;
    return all;
}

} // namespace

Database::Database(const QString& databaseName, QObject* parent)
    : QObject(parent), m_databaseName(databaseName)
{
    registry().push_back(this);
}

Database::~Database()
{
    close();
    std::erase(registry(), this);
}

Database* Database::find(const QString& databaseName)
{
    for (Database* d : registry())
        if (d->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void Database::setDatabaseName(const QString& name)
{
    m_databaseName = name;
}

void Database::setParams(const QStringList& lines)
{
    if (!m_handle.isEmpty() || m_connection)
        throw DbError(
            QStringLiteral(
                "Os parâmetros do banco de dados \"%1\" não podem ser alterados com a conexão ativa")
                .arg(m_databaseName));
    m_params = lines;
}

QString Database::param(const QString& name) const
{
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=', so a value may itself contain '='. Only the name is trimmed:
        // "USER NAME = x" yields " x", with its space. The first matching line wins.
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::attachHandle(const QString& handle)
{
    if (m_connection && m_handle.isEmpty())
        close(); // a connection of our own gives way to the host's
    m_connection.reset();
    m_handle = handle;
    if (handle.isEmpty())
        return;
    const QSqlDatabase shared = QSqlDatabase::database(handle, false);
    if (!shared.isValid() || !shared.isOpen()) {
        m_handle.clear();
        throw DbError(QStringLiteral("A conexão \"%1\" do hospedeiro não está aberta").arg(handle));
    }
    m_connection = std::make_unique<Connection>(shared);
}

bool Database::connected() const
{
    return m_connection != nullptr;
}

void Database::open()
{
    if (m_connection)
        return;
    if (!m_handle.isEmpty()) {
        attachHandle(m_handle);
        return;
    }
    // The counter is shared by all components, giving names such as "Data_Base#1" and
    // "Data_Base#2". addDatabase would replace a connection already registered under the same
    // name.
    static int counter = 0;
    m_ownConnectionName = QStringLiteral("%1#%2").arg(m_databaseName).arg(++counter);
    {
        QSqlDatabase own = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_ownConnectionName);
        own.setDatabaseName(param(QStringLiteral("SERVER NAME")));
        own.setUserName(param(QStringLiteral("USER NAME")));
        if (!own.open()) {
            const QString message = own.lastError().text();
            // The local copy must let go of the connection before removeDatabase, which is why the
            // error text is taken first.
            own = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_ownConnectionName);
            m_ownConnectionName.clear();
            throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(message));
        }
        m_connection = std::make_unique<Connection>(own);
    }
    // Runs with m_connection already set, so the callback can use connection() without opening
    // again. If it throws, the half-prepared connection is closed and a later open() starts
    // afresh.
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

void Database::close()
{
    closeDataSets();
    m_connection.reset();
    m_handle.clear();
    if (!m_ownConnectionName.isEmpty()) {
        QSqlDatabase::database(m_ownConnectionName, false).close();
        QSqlDatabase::removeDatabase(m_ownConnectionName);
        m_ownConnectionName.clear();
    }
}

void Database::closeDataSets()
{
    // Iterates over a copy, so the loop survives a data set that unregisters while it closes.
    const std::vector<DataSet*> open = m_dataSets;
    for (DataSet* d : open)
        d->close();
}

Connection& Database::connection()
{
    if (!m_connection)
        open();
    return *m_connection;
}

bool Database::inTransaction() const
{
    return m_connection && m_connection->inTransaction();
}
void Database::startTransaction()
{
    connection().startTransaction();
}
void Database::commit()
{
    if (m_connection)
        m_connection->commit();
}
void Database::rollback()
{
    if (m_connection)
        m_connection->rollback();
}

void Database::registerDataSet(DataSet* dataSet)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), dataSet) == m_dataSets.end())
        m_dataSets.push_back(dataSet);
}

void Database::unregisterDataSet(DataSet* dataSet)
{
    std::erase(m_dataSets, dataSet);
}

} // namespace db
