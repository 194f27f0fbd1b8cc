#pragma once

#include "edoc_frame/edoc_servicos.h"

namespace edoc {

// Registers the server-mode manager's creator with the factory (criarGerenciadorEdoc, MENSAGEIRO
// "M"): each call creates a TF_eDoc into F_eDoc; the previous one is released when it is not on
// screen.
void registrarGerenciadorServidorEdoc(ServicosVizinhos servicos = {});
// Releases the last server-mode manager created (the module's unloading).
void liberarGerenciadorServidorEdoc();

} // namespace edoc
