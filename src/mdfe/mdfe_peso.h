#pragma once

#include <QString>

namespace db {
class DataSet;
}

namespace mdfe {

// The weight panel of a manifest: its documents' total weight against its vehicles' capacity
// plus the company's tolerance, as the list query computes them for the current row.
struct DemonstrativoPeso
{
    double pesoTotal = 0;
    double capacidade = 0;
    double capacidadeTolerada = 0;
    double percentual = 0; // the stored tolerance, 0 when none (the sum counts 1 % then)
    double excesso = 0;    // in whole grams, 0 when the weight does not pass the tolerated capacity

    // The list's current row; all zero when the list is closed or empty.
    static DemonstrativoPeso daLinhaAtual(const db::DataSet& lista);

    bool excedido() const { return excesso > 0; }
};

// ",0.000" followed by " Kg".
QString textoKg(double peso);
// "(" + ",0.000" + ") %".
QString textoPercentual(double percentual);

} // namespace mdfe
