#pragma once

#include "impressao/slip_layout.h"

// The design of the four slip layouts: one set of parts, with the variations each layout has.
namespace slip::desenho {

enum class Modelo {
    Geral,      // TBoleto
    Caixa,      // TBoleto104
    Banestes,   // TBoleto021
    SemRegistro // TBoletoSemRegistro
};

// The four parts of a layout; their controls' names end with the part's suffix ("Entrega", none,
// "2", "3").
enum class Parte { Entrega, Recibo, Registro, Compensacao };
QString sufixo(Parte parte);

// The designed layout, built once per model and copied by every slip.
const SlipLayout& layout(Modelo modelo);

// The logo pictures of the general layout in each part (16, the delivery receipt 14), by name.
struct Logo
{
    QString nome;
    QString banco;
};
QList<Logo> logosGerais(const QString& parte);

} // namespace slip::desenho
