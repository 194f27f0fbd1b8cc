/*
 * Starts from the Geral design and redraws the bar code before bandDetalhe prints.
 */
#include "impressao/BolBoleto5.h"

#include "impressao/desenho_boleto.h"

namespace slip {

TBoleto::TBoleto() : SlipLayout(desenho::layout(desenho::Modelo::Geral)) {}

void TBoleto::bandDetalheBeforePrint()
{
    redesenharCodigoBarras();
}

} // namespace slip
