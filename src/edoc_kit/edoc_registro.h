#pragma once

#include "edoc_frame/edoc_servicos.h"

namespace edoc {

// Registers the kit-mode manager's creator with the factory (criarGerenciadorEdoc). Each factory
// call then creates a TF_eDoc_Nativo with these neighbouring routines; the previous manager is
// released when it is not on screen.
void registrarGerenciadorNativo(ServicosVizinhos servicos = {});
// Releases the last manager created (the module's unloading).
void liberarGerenciadorNativo();

} // namespace edoc
