#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QStringList>
#include <cmath>

namespace erp::routines {
namespace {

// 1 to 999 in words.
QString centena(int n)
{
    static const char* const unidades[] = {"",       "um",        "dois",      "três",    "quatro",
                                           "cinco",  "seis",      "sete",      "oito",    "nove",
                                           "dez",    "onze",      "doze",      "treze",   "quatorze",
                                           "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
    static const char* const dezenas[] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                          "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
    static const char* const centenas[] = {
        "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
        "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(centenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(dezenas[resto / 10]);
        if (resto % 10)
            partes << QString::fromUtf8(unidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(unidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// A whole number in words ("mil duzentos e trinta e quatro", "dois milhões e quinhentos mil").
QString inteiro(qint64 n)
{
    struct Grupo
    {
        qint64 valor;
        const char* singular;
        const char* plural;
    };
    const Grupo grupos[] = {
        {1000000000, "bilhão", "bilhões"}, {1000000, "milhão", "milhões"}, {1000, "mil", "mil"}, {1, "", ""}};
    QStringList partes;
    int ultimoGrupo = 0;
    for (const Grupo& g : grupos) {
        const int quantidade = int(n / g.valor);
        n %= g.valor;
        if (quantidade == 0)
            continue;
        QString texto;
        if (g.valor == 1000 && quantidade == 1)
            texto = QStringLiteral("mil");
        else if (g.valor == 1)
            texto = centena(quantidade);
        else
            texto = centena(quantidade) + u' ' + QString::fromUtf8(quantidade == 1 ? g.singular : g.plural);
        partes << texto;
        ultimoGrupo = quantidade;
    }
    if (partes.size() < 2)
        return partes.join(QString());
    // The last group joins with "e" when it is below a hundred or whole hundreds.
    const QString ultimo = partes.takeLast();
    const bool comE = ultimoGrupo < 100 || ultimoGrupo % 100 == 0;
    return partes.join(QLatin1Char(' ')) + (comE ? QStringLiteral(" e ") : QStringLiteral(" ")) + ultimo;
}

// An amount of money in words: "um real", "mil e quinhentos reais e cinquenta centavos",
// "um milhão de reais", "cinquenta centavos". Null for null; negative amounts are read without
// their sign.
QVariant extenso(db::RoutineContext& context, QVariantList& args)
{
    const QVariant valor = toNumber(args.value(0), context.session().nls);
    if (valor.isNull())
        return {};
    const qint64 totalCentavos = std::llround(std::fabs(valor.toDouble()) * 100.0);
    const qint64 reais = totalCentavos / 100;
    const int centavos = int(totalCentavos % 100);
    QStringList partes;
    if (reais > 0) {
        const bool milhoesExatos = reais >= 1000000 && reais % 1000000 == 0;
        partes << inteiro(reais) + (milhoesExatos ? QStringLiteral(" de") : QString()) +
                      (reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais"));
    }
    if (centavos > 0)
        partes << centena(centavos) +
                      (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    if (partes.isEmpty())
        return QStringLiteral("zero reais");
    return partes.join(QStringLiteral(" e "));
}

} // namespace

void registerExtenso(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA.EXTENSO"), 1, extenso);
}

} // namespace erp::routines
