#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {
namespace {

int checkDigit(const QString& digits, int count)
{
    // Weights run 2..9 from the right and start again at 2.
    int sum = 0;
    int weight = 2;
    for (int i = count - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    return remainder < 2 ? 0 : 11 - remainder;
}

QString cnpjText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double)
        return QString::number(qint64(value.toDouble()));
    return value.toString().trimmed();
}

// A CNPJ written with digits only or formatted ("99.999.999/9999-99") whose two check digits
// are right. Fourteen equal digits pass the arithmetic but are no company's number.
bool isValidCnpj(const QVariant& value)
{
    if (value.isNull())
        return false;
    QString digits = cnpjText(value);
    digits.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    if (digits.size() != 14)
        return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    if (digits.count(digits.at(0)) == digits.size())
        return false;
    return checkDigit(digits, 12) == digits.at(12).digitValue() &&
           checkDigit(digits, 13) == digits.at(13).digitValue();
}

} // namespace

void registerCnpj(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_MAT.CNPJ"), 1, [](db::RoutineContext&, QVariantList& args) {
        return QVariant(isValidCnpj(args.value(0)) ? QStringLiteral("S") : QStringLiteral("N"));
    });
}

} // namespace erp::routines
