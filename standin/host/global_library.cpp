#include "standin/host/global_library.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"

namespace host {

GlobalLibrary::GlobalLibrary(const QString& databasePath, int company)
    : m_sql(erp::SqlConnection::uniqueName(QStringLiteral("PDV")), databasePath),
      m_sessao(std::make_unique<db::Connection>(m_sql.database()))
{
    m_sessao->execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
    db::Params params;
    params.add(QStringLiteral("empresa")).setAsInteger(company);
    m_sessao->execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"), params);
    m_database = std::make_unique<db::Database>(QString::fromLatin1(kComponente));
    m_database->attachHandle(m_sql.name());
}

GlobalLibrary::~GlobalLibrary()
{
    m_database.reset();
    m_sessao.reset();
}

} // namespace host
