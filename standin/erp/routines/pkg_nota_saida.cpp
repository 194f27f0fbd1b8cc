#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// Takes an order of a load list back out of invoicing: its outbound notes leave the load list and
// the undoing is recorded. An order with no invoiced note in the load list is refused.
QVariant desfazerFaturamento(db::RoutineContext& context, QVariantList& args)
{
    const QVariant romaneio = toNumber(args.value(0), context.session().nls);
    const QVariant pedido = toNumber(args.value(1), context.session().nls);
    if (context.queryValue(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT__NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = ?1 "
                                          "AND SEQUENCIAL_PEDIDO = ?2"),
                           {romaneio, pedido})
            .toInt() == 0)
        throw db::OracleError(QStringLiteral("ORA-20001: Pedido %1 não está faturado no romaneio %2.")
                                  .arg(pedido.toString(), romaneio.toString()));
    context.exec(QStringLiteral("DELETE FROM MERVA_MAT__NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = ?1 AND SEQUENCIAL_PEDIDO = ?2"),
                 {romaneio, pedido});
    context.exec(QStringLiteral("INSERT INTO MERVA_VEN__FATURAMENTO_DESFEITO (SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, "
                                "USUARIO, DATA) VALUES (?1, ?2, ?3, datetime('now', 'localtime'))"),
                 {romaneio, pedido, context.session().user});
    return {};
}

} // namespace

void registerPkgNotaSaida(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO"), 2, desfazerFaturamento);
}

} // namespace erp::routines
