#pragma once

namespace billing {

// Makes the slip form the one the document managers create (registrarImpressaoBoleto), at the
// module's start-up; withdrawn again when it unloads.
void registrarBoletos();
void retirarBoletos();

} // namespace billing
