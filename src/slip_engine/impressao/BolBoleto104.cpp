/*
 * Starts from the Caixa design and redraws the bar code before bandDetalhe prints.
 */
#include "impressao/BolBoleto104.h"

#include "impressao/desenho_boleto.h"

namespace slip {

TBoleto104::TBoleto104() : SlipLayout(desenho::layout(desenho::Modelo::Caixa)) {}

void TBoleto104::bandDetalheBeforePrint()
{
    redesenharCodigoBarras();
}

} // namespace slip
