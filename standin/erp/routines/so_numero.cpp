#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {
namespace {

// The digits of a text, as text (leading zeros kept); null when there are none. A number is
// read as Oracle turns it into text first.
QVariant digitsOnly(db::RoutineContext& context, const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.typeId() == QMetaType::Double
                             ? db::oracleNumberText(value.toDouble(), context.session().nls)
                             : value.toString();
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits.isEmpty() ? QVariant() : QVariant(digits);
}

} // namespace

void registerSoNumero(db::RoutineRegistry& registry)
{
    registry.addFunction(
        QStringLiteral("MERVA.SO_NUMERO"), 1,
        [](db::RoutineContext& context, QVariantList& args) { return digitsOnly(context, args.value(0)); });
}

} // namespace erp::routines
