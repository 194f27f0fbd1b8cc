/*
 * Starts from the SemRegistro design and overrides no band event.
 */
#include "impressao/BolBoleto5SemRegistro.h"

#include "impressao/desenho_boleto.h"

namespace slip {

TBoletoSemRegistro::TBoletoSemRegistro() : SlipLayout(desenho::layout(desenho::Modelo::SemRegistro)) {}

} // namespace slip
