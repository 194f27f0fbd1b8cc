#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {

void registerComposicaoVirtual(db::RoutineRegistry& registry)
{
    // 1 when the material is a virtual composition, 0 otherwise (also for an unknown material).
    registry.addFunction(QStringLiteral("MERVA_MAT.COMPOSICAO_VIRTUAL"), 1,
                         [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                             const QVariant codigo = toNumber(args.value(0), context.session().nls);
                             if (codigo.isNull())
                                 return 0;
                             const QVariant valor = context.queryValue(
                                 QStringLiteral("SELECT COMPOSICAO_VIRTUAL FROM MERVA_MAT__MATERIAL "
                                                "WHERE CODIGO_MATERIAL = ?1"),
                                 {codigo});
                             return valor.toInt() == 1 ? 1 : 0;
                         });
}

} // namespace erp::routines
