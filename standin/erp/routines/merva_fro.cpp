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
    // The state a vehicle is registered in, by its plate written with or without "-", blanks or
    // "."; null for a plate that is not in the register.
    registry.addFunction(QStringLiteral("MERVA_FRO.PKG_EQUIPAMENTO.UF_PLACA"), 1,
                         [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                             const auto normalizada = [](QString placa) {
                                 return placa.toUpper().remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(
                                     QLatin1Char('.'));
                             };
                             const QString placa = normalizada(args.value(0).toString());
                             if (placa.isEmpty())
                                 return {};
                             return context.queryValue(
                                 QStringLiteral("SELECT UF FROM MERVA_FRO__EQUIPAMENTO WHERE REPLACE(REPLACE(REPLACE("
                                                "UPPER(NUMERO_PLACA), '-', ''), ' ', ''), '.', '') = ?1 "
                                                "ORDER BY CODIGO_EQUIPAMENTO LIMIT 1"),
                                 {placa});
                         });
}

} // namespace erp::routines
