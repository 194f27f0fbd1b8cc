#include "platform/db/transaction.h"

#include "platform/core/error.h"
#include "platform/db/database.h"

#include <QDebug>

namespace db {

Transaction::Transaction(Database& database, Nesting nesting) : m_database(&database)
{
    if (database.inTransaction() && nesting != Nesting::Refuse) {
        m_owns = nesting == Nesting::Adopt;
        return;
    }
    database.startTransaction();
    m_owns = true;
}

Transaction::~Transaction()
{
    if (!m_owns || m_ended || !m_database || !m_database->inTransaction())
        return;
    try {
        m_database->rollback();
    } catch (const std::exception& e) {
        // Raising here would hide the failure that is unwinding: this one is logged.
        qWarning().noquote() << QStringLiteral("Não foi possível desfazer a transação em %1: %2")
                                    .arg(m_database->databaseName(), platform::messageOf(e));
    }
}

void Transaction::commit()
{
    if (!m_owns || m_ended || !m_database)
        return;
    m_database->commit();
    m_ended = true;
}

void Transaction::rollback()
{
    if (!m_owns || m_ended || !m_database)
        return;
    m_database->rollback();
    m_ended = true;
}

} // namespace db
