/*
 * Copies the weight figures of the list's current row into a plain value object and formats
 * weights and percentages with three decimals.
 */
#include "mdfe/mdfe_peso.h"

#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <cmath>

namespace mdfe {

namespace {

double valor(const db::DataSet& lista, const char* campo)
{
    // A null pointer from findField and a null field both give 0, so the figures cannot tell a
    // missing value from a real zero.
    const db::Field* field = lista.findField(QLatin1String(campo));
    return field && !field->isNull() ? field->asFloat() : 0;
}

QString tresCasas(double valor)
{
    return platform::FormatSettings::instance().formatFloat(QStringLiteral(",0.000"), valor);
}

} // namespace

DemonstrativoPeso DemonstrativoPeso::daLinhaAtual(const db::DataSet& lista)
{
    DemonstrativoPeso d;
    if (!lista.active() || lista.isEmpty())
        return d;
    d.pesoTotal = valor(lista, "PESO_TOTAL_CARGA");
    d.capacidade = valor(lista, "VEICULO_CAPACIDADEKG_TOTAL");
    d.capacidadeTolerada = valor(lista, "VEICULO_CAPACIDADEKG_TOLERADA");
    d.percentual = valor(lista, "PERCENT_CAPACIDADE_CARGA_MDFE");
    // Compared in whole grams, as shown: floating-point noise in the sums never reads as excess.
    const double excesso = std::round((d.pesoTotal - d.capacidadeTolerada) * 1000) / 1000;
    // 1000.0004 against 1000 rounds to 0 and excedido() stays false; 1000.001 leaves 0.001 and
    // counts as excess.
    d.excesso = excesso > 0 ? excesso : 0;
    return d;
}

QString textoKg(double peso)
{
    return tresCasas(peso) + QStringLiteral(" Kg");
}

QString textoPercentual(double percentual)
{
    return QLatin1Char('(') + tresCasas(percentual) + QStringLiteral(") %");
}

} // namespace mdfe
