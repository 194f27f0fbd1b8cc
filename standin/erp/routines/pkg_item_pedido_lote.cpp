#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {

namespace {

// The database link through which the shipped-box transfer reaches the master database; its
// routines are registered again under "NAME@MASTER", working on the tables attached there.
const QString kLinkMaster = QStringLiteral("MASTER");

// The recomputation of an order item from its boxes: shipped quantity and weight.
QVariant atualizaItemPedido(db::RoutineContext& context, QVariantList& args, const QString& banco)
{
    const QVariant item = toNumber(args.value(0), context.session().nls);
    if (item.isNull())
        return {};
    context.exec(QStringLiteral("UPDATE %1MERVA_VEN__ITEM_PEDIDO SET "
                                "QUANTIDADE_EXPEDIDA = (SELECT COALESCE(SUM(QUANTIDADE), 0) FROM %1MERVA_VEN__ITEM_PEDIDO_LOTE "
                                "WHERE SEQUENCIAL_ITEM_PEDIDO = ?1), "
                                "PESO_EXPEDIDO = (SELECT COALESCE(SUM(PESO), 0) FROM %1MERVA_VEN__ITEM_PEDIDO_LOTE "
                                "WHERE SEQUENCIAL_ITEM_PEDIDO = ?1) "
                                "WHERE SEQUENCIAL_ITEM_PEDIDO = ?1")
                     .arg(banco),
                 {item});
    return {};
}

QVariant composicaoVirtual(db::RoutineContext& context, QVariantList& args, const QString& banco)
{
    const QVariant codigo = toNumber(args.value(0), context.session().nls);
    if (codigo.isNull())
        return 0;
    const QVariant valor = context.queryValue(
        QStringLiteral("SELECT COMPOSICAO_VIRTUAL FROM %1MERVA_MAT__MATERIAL WHERE CODIGO_MATERIAL = ?1").arg(banco),
        {codigo});
    return valor.toInt() == 1 ? 1 : 0;
}

// Registers a routine of this database and its twin reached through the master link.
void registrarComLink(db::RoutineRegistry& registry, const QString& nome, int argumentos, bool procedimento,
                      QVariant (*rotina)(db::RoutineContext&, QVariantList&, const QString&),
                      db::RoutineRegistry::Access acesso, bool local = true)
{
    for (const bool remoto : {false, true}) {
        if (!remoto && !local)
            continue;
        const QString banco = remoto ? kLinkMaster + QLatin1Char('.') : QString();
        const QString registrado = remoto ? nome + QLatin1Char('@') + kLinkMaster : nome;
        auto chamada = [rotina, banco](db::RoutineContext& context, QVariantList& args) {
            return rotina(context, args, banco);
        };
        if (procedimento)
            registry.addProcedure(registrado, argumentos, chamada, acesso);
        else
            registry.addFunction(registrado, argumentos, chamada, acesso);
    }
}

} // namespace

void registerPkgItemPedidoLote(db::RoutineRegistry& registry)
{
    using Access = db::RoutineRegistry::Access;
    registrarComLink(registry, QStringLiteral("MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO"), 1, true,
                     atualizaItemPedido, Access::Writes);
    // The entry consistency of a box that changed item: the stand-in keeps no derived state of it.
    registrarComLink(
        registry, QStringLiteral("MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO"), 1, true,
        [](db::RoutineContext& context, QVariantList& args, const QString&) -> QVariant {
            toNumber(args.value(0), context.session().nls);
            return {};
        },
        Access::Reads);
    // The local function lives in composicao_virtual.cpp; only its twin through the link here.
    registrarComLink(registry, QStringLiteral("MERVA_MAT.COMPOSICAO_VIRTUAL"), 1, false, composicaoVirtual,
                     Access::Reads, false);
    // The replication switch of the master's session: marked, as the local one.
    for (const bool ativa : {true, false}) {
        registry.addProcedure(
            QStringLiteral("MERVA.PKG_RPL.%1_REPLICATION_MODE@%2").arg(ativa ? u"ENABLE" : u"DISABLE", kLinkMaster), 0,
            [ativa](db::RoutineContext& context, QVariantList&) -> QVariant {
                context.session().packageState.insert(QStringLiteral("MERVA.PKG_RPL.REPLICACAO@") + kLinkMaster,
                                                      ativa ? 1 : 0);
                return {};
            },
            Access::Reads);
    }
}

} // namespace erp::routines
