#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {
namespace {

// 1 when the text is a GTIN of 8, 12, 13 or 14 digits whose last digit checks the others (weights
// 3 and 1 from the right), else 0.
QVariant gtinValido(const QVariant& valor)
{
    const QString gtin = valor.isNull() ? QString() : valor.toString().trimmed();
    const qsizetype tamanho = gtin.size();
    if (tamanho != 8 && tamanho != 12 && tamanho != 13 && tamanho != 14)
        return 0;
    int soma = 0;
    for (qsizetype i = 0; i < tamanho; ++i) {
        const QChar c = gtin.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        if (i == tamanho - 1)
            break;
        const int digito = c.unicode() - '0';
        soma += ((tamanho - 1 - i) % 2 == 1) ? digito * 3 : digito;
    }
    const int verificador = (10 - soma % 10) % 10;
    return gtin.at(tamanho - 1).unicode() - '0' == verificador ? 1 : 0;
}

} // namespace

void registerValidaGtin(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA.VALIDA_GTIN"), 1,
                         [](db::RoutineContext&, QVariantList& args) { return gtinValido(args.value(0)); });
}

} // namespace erp::routines
