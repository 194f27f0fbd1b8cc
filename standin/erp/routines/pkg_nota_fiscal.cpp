#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// Records the issue mode and contingency reason of one note.
QVariant setarFormaEmissao(db::RoutineContext& context, QVariantList& args)
{
    const QVariant nota = toNumber(args.value(0), context.session().nls);
    const QVariant forma = toNumber(args.value(1), context.session().nls);
    if (nota.isNull() || forma.isNull())
        throw db::OracleError(QStringLiteral("ORA-20001: Nota fiscal e forma de emissão devem ser informadas."));
    if (context.queryValue(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE__NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?1"),
                           {nota})
            .toInt() == 0)
        throw db::OracleError(QStringLiteral("ORA-20001: Nota fiscal %1 não encontrada.").arg(nota.toString()));
    context.exec(QStringLiteral("UPDATE MERVA_NFE__NOTA_FISCAL SET FORMA_EMISSAO = ?1, JUSTIFICATIVA_CONTINGENCIA = ?2 "
                                "WHERE ID_NOTA_FISCAL = ?3"),
                 {forma, args.value(2), nota});
    return {};
}

} // namespace

void registerPkgNotaFiscal(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"), 3, setarFormaEmissao);
}

} // namespace erp::routines
