#pragma once

namespace billing {

// Makes the slip form the one the document managers create (registrarImpressaoBoleto), and the
// slip preview window the engine's (instalarVisualizacaoBoleto), at the module's start-up; both
// withdrawn again when it unloads.
void registrarBoletos();
void retirarBoletos();

} // namespace billing
