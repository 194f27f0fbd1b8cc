#pragma once

namespace billing {

// Makes this subsystem's bank-slip API client the one the document managers create
// (registrarBoletosPlugBoleto), at the module's start-up; withdrawn again when it unloads.
void registrarPlugBoleto();
void retirarPlugBoleto();

} // namespace billing
