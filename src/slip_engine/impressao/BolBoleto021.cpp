/*
 * Starts from the Banestes design and redraws the bar code before bandDetalhe prints.
 */
#include "impressao/BolBoleto021.h"

#include "impressao/desenho_boleto.h"

namespace slip {

TBoleto021::TBoleto021() : SlipLayout(desenho::layout(desenho::Modelo::Banestes)) {}

void TBoleto021::bandDetalheBeforePrint()
{
    redesenharCodigoBarras();
}

} // namespace slip
