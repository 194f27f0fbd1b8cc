#include "standin/erp/routines/erp_routines.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"

namespace erp::routines {
namespace {

// Books the freight letters of a CT-e as inbound notes, one per letter; a second call adds another
// (the callers check first).
QVariant gerarNotaEntradaCartaFrete(db::RoutineContext& context, QVariantList& args)
{
    const QVariant id_cte = args.value(0);
    if (!context.queryValue(QStringLiteral("SELECT 1 FROM MERVA_FIS__CTE_CARTA_FRETE WHERE ID_CTE = ?1"), {id_cte}).isValid())
        throw db::OracleError(QStringLiteral("ORA-20001: O CT-e %1 não tem carta frete.").arg(id_cte.toString()));
    context.exec(QStringLiteral(
                     "INSERT INTO MERVA_MAT__NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_CARTA_FRETE) "
                     "SELECT (SELECT COALESCE(MAX(SEQUENCIAL_NOTA_ENTRADA), 0) FROM MERVA_MAT__NOTA_ENTRADA) + "
                     "ROW_NUMBER() OVER (ORDER BY ID_CTE_CARTA_FRETE), ID_CTE_CARTA_FRETE "
                     "FROM MERVA_FIS__CTE_CARTA_FRETE WHERE ID_CTE = ?1"),
                 {id_cte});
    return {};
}

} // namespace

void registerPkgCteCartaFrete(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE"), 1,
                          gerarNotaEntradaCartaFrete, db::RoutineRegistry::Access::Writes);
}

} // namespace erp::routines
