#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {

void registerMervaFro(db::RoutineRegistry& registry)
{
    // The equipment's description; null for a code that is not in the register.
    registry.addFunction(QStringLiteral("MERVA_FRO.DESCRICAO_EQUIPAMENTO"), 1,
                         [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                             const QVariant code = toNumber(args.value(0), context.session().nls);
                             if (code.isNull())
                                 return {};
                             return context.queryValue(
                                 QStringLiteral("SELECT DESCRICAO FROM MERVA_FRO__EQUIPAMENTO "
                                                "WHERE CODIGO_EQUIPAMENTO = ?1"),
                                 {code});
                         });
}

} // namespace erp::routines
