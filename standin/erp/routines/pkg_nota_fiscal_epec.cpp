#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// The note's data are generated again from its origin. The stand-in's notes are written as the
// invoicing leaves them, so there is nothing to rebuild: the routine checks what it is given and
// counts its calls in the session (MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE), as the regeneration's
// trace.
QVariant gerarNFeEpec(db::RoutineContext& context, QVariantList& args)
{
    const QVariant sequencial = toNumber(args.value(0), context.session().nls);
    if (sequencial.isNull() ||
        context.queryValue(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE__NOTA_FISCAL WHERE SEQUENCIAL_NOTA = ?1"),
                           {sequencial})
                .toInt() == 0)
        throw db::OracleError(QStringLiteral("ORA-20001: Nota %1 não encontrada para gerar a NF-e.")
                                  .arg(args.value(0).toString()));
    if (args.value(1).toString().trimmed().isEmpty())
        throw db::OracleError(QStringLiteral("ORA-20001: Origem da nota não informada."));
    const QString chave = QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE");
    context.session().packageState.insert(chave, context.session().packageState.value(chave).toInt() + 1);
    return {};
}

QVariant gerarItemNFeEpec(db::RoutineContext& context, QVariantList& args)
{
    if (toNumber(args.value(0), context.session().nls).isNull())
        throw db::OracleError(QStringLiteral("ORA-20001: Item da nota não informado."));
    const QString chave = QStringLiteral("MERVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE");
    context.session().packageState.insert(chave, context.session().packageState.value(chave).toInt() + 1);
    return {};
}

// The NF-e issue mode's name.
QVariant descricaoFormaEmissaoNFe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant forma = toNumber(args.value(0), context.session().nls);
    if (forma.isNull())
        return {};
    switch (forma.toInt()) {
    case 1: return QStringLiteral("Normal");
    case 2: return QStringLiteral("Contingência FS");
    case 3: return QStringLiteral("Contingência SCAN");
    case 4: return QStringLiteral("Contingência EPEC");
    case 5: return QStringLiteral("Contingência FS-DA");
    case 6: return QStringLiteral("Contingência SVC-AN");
    case 7: return QStringLiteral("Contingência SVC-RS");
    case 9: return QStringLiteral("Contingência Off-line");
    default: return forma.toString();
    }
}

} // namespace

void registerPkgNotaFiscalEpec(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE"), 3, gerarNFeEpec);
    registry.addProcedure(QStringLiteral("MERVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE"), 3, gerarItemNFeEpec);
    registry.addFunction(QStringLiteral("MERVA_NFE.DESCRICAO_FORMA_EMISSAO"), 1, descricaoFormaEmissaoNFe);
}

} // namespace erp::routines
