#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {

void registerPkgEntidade(db::RoutineRegistry& registry)
{
    // The entity's telephone as its register keeps it; null for an unknown entity.
    registry.addFunction(QStringLiteral("MERVA_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE"), 1,
                         [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                             const QVariant entidade = toNumber(args.value(0), context.session().nls);
                             if (entidade.isNull())
                                 return {};
                             return context.queryValue(
                                 QStringLiteral("SELECT FONE FROM MERVA_VEN__ENTIDADE WHERE ID_ENTIDADE = ?1"), {entidade});
                         });
}

} // namespace erp::routines
