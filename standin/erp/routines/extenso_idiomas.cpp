#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QStringList>
#include <cmath>
#include <optional>

// Amounts in Spanish and English words for the notes printed on pre-printed forms of the
// Spanish-speaking branches, by the currency index of the order.
namespace erp::routines {
namespace {

struct Moeda
{
    int indice;
    const char* espanholSingular;
    const char* espanholPlural;
    const char* centavoEspanholSingular;
    const char* centavoEspanholPlural;
    const char* inglesSingular;
    const char* inglesPlural;
};

const Moeda kMoedas[] = {
    {1, "guaraní", "guaraníes", "céntimo", "céntimos", "guarani", "guaranies"},
    {2, "dólar americano", "dólares americanos", "centavo", "centavos", "US dollar", "US dollars"},
    {3, "real", "reales", "centavo", "centavos", "Brazilian real", "Brazilian reais"},
};

const Moeda& moedaDoIndice(const QVariant& indice, const db::NlsSettings& nls)
{
    // An order without an index is in the local currency, as inbound notes are.
    const QVariant numero = toNumber(indice, nls);
    const int valor = numero.isNull() ? 1 : numero.toInt();
    for (const Moeda& moeda : kMoedas)
        if (moeda.indice == valor)
            return moeda;
    throw db::OracleError(
        QStringLiteral("ORA-20001: Índice %1 sem moeda para o valor por extenso.").arg(numero.toString()));
}

struct Partes
{
    qint64 inteiros;
    int centavos;
};

std::optional<Partes> partesDoValor(const QVariant& argumento, const db::NlsSettings& nls)
{
    const QVariant valor = toNumber(argumento, nls);
    if (valor.isNull())
        return std::nullopt;
    const qint64 total = std::llround(std::fabs(valor.toDouble()) * 100.0);
    return Partes{total / 100, int(total % 100)};
}

// 0 to 999 in Spanish; `apocope` shortens a final "uno" before a noun ("un dólar", "veintiún mil").
QString centenaEspanhol(int n, bool apocope)
{
    static const char* const ate29[] = {
        "",          "uno",        "dos",         "tres",        "cuatro",       "cinco",
        "seis",      "siete",      "ocho",        "nueve",       "diez",         "once",
        "doce",      "trece",      "catorce",     "quince",      "dieciséis",    "diecisiete",
        "dieciocho", "diecinueve", "veinte",      "veintiuno",   "veintidós",    "veintitrés",
        "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
    static const char* const dezenas[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta",
                                          "ochenta", "noventa"};
    static const char* const centenas[] = {"",           "ciento",     "doscientos", "trescientos",
                                           "cuatrocientos", "quinientos", "seiscientos", "setecientos",
                                           "ochocientos", "novecientos"};
    if (n == 100)
        return QStringLiteral("cien");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(centenas[n / 100]);
    const int resto = n % 100;
    QString final;
    if (resto >= 30) {
        final = QString::fromUtf8(dezenas[resto / 10]);
        if (resto % 10)
            final += QStringLiteral(" y ") + QString::fromUtf8(ate29[resto % 10]);
    } else if (resto > 0) {
        final = QString::fromUtf8(ate29[resto]);
    }
    if (apocope && final.endsWith(QLatin1String("uno")))
        final.chop(1);
    if (final == QLatin1String("veintiun"))
        final = QStringLiteral("veintiún");
    if (!final.isEmpty())
        partes << final;
    return partes.join(QLatin1Char(' '));
}

QString inteiroEspanhol(qint64 n, bool apocope)
{
    if (n == 0)
        return QStringLiteral("cero");
    QStringList partes;
    const qint64 milhoes = n / 1000000;
    const qint64 resto = n % 1000000;
    if (milhoes == 1)
        partes << QStringLiteral("un millón");
    else if (milhoes > 1)
        partes << inteiroEspanhol(milhoes, true) + QStringLiteral(" millones");
    const int milhares = int(resto / 1000);
    const int unidades = int(resto % 1000);
    if (milhares == 1)
        partes << QStringLiteral("mil");
    else if (milhares > 1)
        partes << centenaEspanhol(milhares, true) + QStringLiteral(" mil");
    if (unidades > 0)
        partes << centenaEspanhol(unidades, apocope);
    return partes.join(QLatin1Char(' '));
}

QVariant extensoEspanhol(db::RoutineContext& context, QVariantList& args)
{
    const auto partes = partesDoValor(args.value(0), context.session().nls);
    const Moeda& moeda = moedaDoIndice(args.value(1), context.session().nls);
    if (!partes)
        return {};
    QString texto = inteiroEspanhol(partes->inteiros, true);
    if (partes->inteiros >= 1000000 && partes->inteiros % 1000000 == 0)
        texto += QStringLiteral(" de");
    texto += u' ' + QString::fromUtf8(partes->inteiros == 1 ? moeda.espanholSingular : moeda.espanholPlural);
    if (partes->centavos > 0)
        texto += QStringLiteral(" con ") + centenaEspanhol(partes->centavos, true) + u' ' +
                 QString::fromUtf8(partes->centavos == 1 ? moeda.centavoEspanholSingular
                                                          : moeda.centavoEspanholPlural);
    return texto;
}

QString centenaIngles(int n)
{
    static const char* const ate19[] = {"",        "one",     "two",       "three",    "four",
                                        "five",    "six",     "seven",     "eight",    "nine",
                                        "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                        "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const dezenas[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                          "eighty", "ninety"};
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(ate19[n / 100]) + QStringLiteral(" hundred");
    const int resto = n % 100;
    if (resto >= 20)
        partes << QString::fromUtf8(dezenas[resto / 10]) +
                      (resto % 10 ? u'-' + QString::fromUtf8(ate19[resto % 10]) : QString());
    else if (resto > 0)
        partes << QString::fromUtf8(ate19[resto]);
    return partes.join(QLatin1Char(' '));
}

QString inteiroIngles(qint64 n)
{
    if (n == 0)
        return QStringLiteral("zero");
    struct Grupo
    {
        qint64 valor;
        const char* nome;
    };
    const Grupo grupos[] = {{1000000000, " billion"}, {1000000, " million"}, {1000, " thousand"}, {1, ""}};
    QStringList partes;
    for (const Grupo& g : grupos) {
        const qint64 quantidade = n / g.valor;
        n %= g.valor;
        if (quantidade > 0)
            partes << (quantidade >= 1000 ? inteiroIngles(quantidade) : centenaIngles(int(quantidade))) +
                          QString::fromUtf8(g.nome);
    }
    return partes.join(QLatin1Char(' '));
}

QVariant extensoIngles(db::RoutineContext& context, QVariantList& args)
{
    const auto partes = partesDoValor(args.value(0), context.session().nls);
    const Moeda& moeda = moedaDoIndice(args.value(1), context.session().nls);
    if (!partes)
        return {};
    QString texto = inteiroIngles(partes->inteiros) + u' ' +
                    QString::fromUtf8(partes->inteiros == 1 ? moeda.inglesSingular : moeda.inglesPlural);
    if (partes->centavos > 0)
        texto += QStringLiteral(" and ") + centenaIngles(partes->centavos) +
                 (partes->centavos == 1 ? QStringLiteral(" cent") : QStringLiteral(" cents"));
    return texto;
}

} // namespace

void registerExtensoIdiomas(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA.EXTENSO_ESPANHOL"), 2, extensoEspanhol);
    registry.addFunction(QStringLiteral("MERVA.EXTENSO_INGLES"), 2, extensoIngles);
}

} // namespace erp::routines
