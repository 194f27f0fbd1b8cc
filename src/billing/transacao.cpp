#include "billing/transacao.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace billing {

void executaAtomicamente(const std::function<void()>& work)
{
    db::Database* base = db::Database::find(db::kSharedDatabaseName);
    if (!base)
        throw db::DbError(QStringLiteral("Banco de dados %1 não encontrado.").arg(db::kSharedDatabaseName));
    base->connection().runAtomically(work);
}

} // namespace billing
