#include "standin/host/host_session.h"

#include "platform/db/connection.h"
#include "platform/db/session_context.h"

namespace host {
namespace {

const QString kPrefix = QStringLiteral("*BDE*");

} // namespace

HostSession::HostSession(const QString& databasePath)
    : m_sql(QString::fromLatin1(kConnectionName), databasePath),
      m_connection(std::make_unique<db::Connection>(m_sql.database())), m_handle(QByteArray(kConnectionName))
{}

HostSession::~HostSession() = default;

void HostSession::setUp(int company)
{
    m_connection->execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
    db::Params params;
    params.add(QStringLiteral("empresa")).setAsInteger(company);
    m_connection->execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"), params);
}

void HostSession::writeStartupParameters(const std::vector<std::pair<QString, QString>>& parameters)
{
    m_connection->startTransaction();
    try {
        // Only this desktop's rows: another desktop starting now keeps its own.
        db::Params key;
        key.add(QStringLiteral("SESSION_KEY")).setAsString(db::desktopSessionKey());
        m_connection->execute(QStringLiteral("DELETE FROM MERVA.MERVA_SESSION WHERE NAME LIKE '*BDE*%' "
                                             "AND SESSION_KEY = :SESSION_KEY"),
                              key);
        int order = 0;
        for (const auto& [name, value] : parameters) {
            db::Params params;
            params.add(QStringLiteral("NAME")).setAsString(kPrefix + name);
            params.add(QStringLiteral("C_VALUE")).setAsString(value);
            params.add(QStringLiteral("N_VALUE")).setAsInteger(++order);
            params.add(QStringLiteral("SESSION_KEY")).setAsString(db::desktopSessionKey());
            m_connection->execute(QStringLiteral("INSERT INTO MERVA.MERVA_SESSION (NAME, C_VALUE, N_VALUE, "
                                                 "SESSION_KEY) VALUES (:NAME, :C_VALUE, :N_VALUE, :SESSION_KEY)"),
                                  params);
        }
        m_connection->commit();
    } catch (...) {
        m_connection->rollback();
        throw;
    }
}

} // namespace host
