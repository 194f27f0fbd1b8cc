#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {

// MERVA.CLAUSULA_IN is a global temporary table on the ERP: each session sees only its own key
// lists. A TEMP table per connection keeps that.
void registerClausulaIn(db::RoutineRegistry& registry)
{
    registry.addConnectionSetup([](db::RoutineContext& context) {
        context.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS MERVA__CLAUSULA_IN ("
                                    "CHAVE INTEGER, NUMERO REAL, DATA DATE, CARACTER TEXT)"));
        context.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.MERVA__CLAUSULA_IN_CHAVE "
                                    "ON MERVA__CLAUSULA_IN (CHAVE)"));
    });
}

} // namespace erp::routines
