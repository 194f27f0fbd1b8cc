#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QDateTime>

#include <cmath>

namespace erp::routines {
namespace {

// A number as the coupon's TX2 writes it: fixed decimals, point as separator; null stays null.
QVariant formatValorNfce(db::RoutineContext& context, QVariantList& args)
{
    const QVariant valor = toNumber(args.value(0), context.session().nls);
    const QVariant casas = toNumber(args.value(1), context.session().nls);
    if (valor.isNull())
        return {};
    const int decimais = casas.isNull() ? 2 : qBound(0, casas.toInt(), 10);
    // Half away from zero, as the database rounds; the nudge keeps 2.675 (stored as 2.67499...) up.
    const double escala = std::pow(10.0, decimais);
    const double v = valor.toDouble();
    const double arredondado = std::round(v * escala + (v < 0 ? -1e-7 : 1e-7)) / escala;
    return QString::number(arredondado == 0 ? 0.0 : arredondado, 'f', decimais);
}

// The issue moment in the layout's form, at the ERP's fixed offset (Brasília time).
QVariant formatDateNfce(db::RoutineContext&, QVariantList& args)
{
    const QVariant data = args.value(0);
    if (data.isNull())
        return {};
    QDateTime momento = data.typeId() == QMetaType::QDateTime ? data.toDateTime() : QDateTime();
    if (!momento.isValid()) {
        const QString texto = data.toString().trimmed().replace(QLatin1Char(' '), QLatin1Char('T'));
        momento = QDateTime::fromString(texto.left(19), Qt::ISODate);
        if (!momento.isValid())
            momento = QDateTime(QDate::fromString(texto.left(10), Qt::ISODate), QTime(0, 0));
    }
    if (!momento.isValid())
        return {};
    return momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
}

// The payment indicator of a coupon: 1 (in instalments) when one of its payments is store credit
// ("05") or a bank slip ("15"), else 0 (paid at once).
QVariant retornaFormaPgtoNfce(db::RoutineContext& context, QVariantList& args)
{
    const QVariant cupom = toNumber(args.value(0), context.session().nls);
    if (cupom.isNull())
        return {};
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT COUNT(*) FROM MERVA_PDV__CUPOM_RECEBIMENTO R "
                       "JOIN MERVA_PDV__FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PGTO = R.CODIGO_FORMA_PGTO "
                       "WHERE R.ID_CUPOM = ?1 AND F.CODIGO_FORMA_PGTO_SEFAZ IN ('05', '15')"),
        {cupom});
    return !linhas.isEmpty() && linhas.front().value(0).toLongLong() > 0 ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void registerPdvNfce(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_PDV.FORMAT_VALOR_NFCE"), 2, formatValorNfce);
    registry.addFunction(QStringLiteral("MERVA_PDV.FORMAT_DATE_NFCE"), 1, formatDateNfce);
    registry.addFunction(QStringLiteral("MERVA_PDV.RETORNA_FORMA_PGTO_NFCE"), 1, retornaFormaPgtoNfce);
}

} // namespace erp::routines
