#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

#include <QHash>

namespace erp::routines {
namespace {

struct StatusCaption
{
    const char* letter;
    const char* caption;
    const char* colour; // a colour name that QColor accepts
};

// The status boxes of the screens: typing, issued, denied ("R") and cancelled.
constexpr StatusCaption kCaptions[] = {
    {"D", "Abertos", "black"},
    {"A", "Emitidos", "blue"},
    {"R", "Denegados", "darkorange"},
    {"C", "Cancelados", "red"},
};

// SITUACAO (in out) comes in as a status letter and goes out as its caption; COR_LABEL (out) is
// the caption's colour. Any other letter keeps SITUACAO and gets black.
QVariant descricaoSituacaoTelas(db::RoutineContext&, QVariantList& args)
{
    while (args.size() < 2)
        args.append(QVariant());
    const QString letter = args.at(0).toString().trimmed().toUpper();
    args[1] = QStringLiteral("black");
    for (const StatusCaption& status : kCaptions) {
        if (letter == QLatin1String(status.letter)) {
            args[0] = QString::fromUtf8(status.caption);
            args[1] = QString::fromLatin1(status.colour);
        }
    }
    return {};
}

// The CT-e status as the manager's lists show it.
QVariant descricaoSituacaoCTe(db::RoutineContext&, QVariantList& args)
{
    const QString letra = args.value(0).toString().trimmed().toUpper();
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("D"), QStringLiteral("Em Digitação")}, {QStringLiteral("P"), QStringLiteral("Processamento")},
        {QStringLiteral("A"), QStringLiteral("Autorizado")},   {QStringLiteral("G"), QStringLiteral("Denegado")},
        {QStringLiteral("C"), QStringLiteral("Cancelado")},
    };
    const QString descricao = descricoes.value(letra);
    return descricao.isEmpty() ? QVariant() : QVariant(descricao);
}

// The CT-e issue mode (tpEmis) as the lists show it.
QVariant descricaoFormaEmissaoCTe(db::RoutineContext&, QVariantList& args)
{
    switch (args.value(0).isNull() ? 1 : args.value(0).toInt()) {
    case 1:
        return QStringLiteral("Normal");
    case 4:
        return QStringLiteral("EPEC");
    case 5:
        return QStringLiteral("FS-DA");
    case 7:
        return QStringLiteral("SVC-RS");
    case 8:
        return QStringLiteral("SVC-SP");
    default:
        return {};
    }
}

void exigirCTeExistente(db::RoutineContext& context, const QVariant& id)
{
    if (id.isNull() || !context.queryValue(QStringLiteral("SELECT 1 FROM MERVA_FIS__CTE WHERE ID_CTE = ?1"), {id}).isValid())
        throw db::OracleError(QStringLiteral("ORA-20001: CT-e %1 não encontrado.").arg(id.toString()));
}

// What a cancelled ('C') or denied ('G') CT-e had produced in the ERP is undone: its receivables are
// released and it no longer bills its trip.
QVariant cancelarCTe(db::RoutineContext& context, QVariantList& args)
{
    exigirCTeExistente(context, args.value(0));
    context.exec(QStringLiteral("DELETE FROM MERVA_FIS__CTE_TITULO_RECEBER WHERE ID_CTE = ?1"), {args.value(0)});
    context.exec(QStringLiteral("UPDATE MERVA_FIS__CTE SET FATURADO = 0, "
                                "CANCELAMENTOS_ERP = COALESCE(CANCELAMENTOS_ERP, 0) + 1, "
                                "USUARIO_CANCELAMENTO = COALESCE(?2, USUARIO_CANCELAMENTO) WHERE ID_CTE = ?1"),
                 {args.value(0), usuarioPkgMerva(context)});
    return {};
}

// Undoing the invoicing of a CT-e still in typing: it leaves its trip order (or, from a load list,
// its load list's trip) and bills nothing. A CT-e already sent to the authority is refused.
QVariant desfaturarCTe(db::RoutineContext& context, QVariantList& args)
{
    const QVariant id = args.value(1);
    exigirCTeExistente(context, id);
    const QString situacao =
        context.queryValue(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS__CTE WHERE ID_CTE = ?1"), {id}).toString();
    if (situacao != QLatin1String("D"))
        throw db::OracleError(
            QStringLiteral("ORA-20001: O CT-e %1 não está em digitação: o faturamento não pode ser desfeito.")
                .arg(id.toString()));
    context.exec(QStringLiteral("UPDATE MERVA_FIS__CTE SET FATURADO = 0 WHERE ID_CTE = ?1"), {id});
    return {};
}

} // namespace

void registerPkgCte(db::RoutineRegistry& registry)
{
    using Access = db::RoutineRegistry::Access;
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO"), 1, descricaoSituacaoCTe);
    registry.addFunction(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO"), 1, descricaoFormaEmissaoCTe);
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.CANCELAR_CTE"), 3, cancelarCTe, Access::Writes);
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.DESFATURAR_CTE"), 2, desfaturarCTe, Access::Writes);
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO"), 2, desfaturarCTe, Access::Writes);
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"), 2,
                          descricaoSituacaoTelas, db::RoutineRegistry::Access::Reads);
}

} // namespace erp::routines
