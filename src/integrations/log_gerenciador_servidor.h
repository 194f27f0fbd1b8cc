#pragma once

#include <functional>

class IExibirLog;

namespace integracoes {

// While the server-mode document manager's window exists and is showing, the trip monitoring
// writes its lines to that manager's log instead of its own. The manager registers how to reach
// its log; the provider answers nullptr while the window is absent or hidden.
using LogGerenciadorServidor = std::function<IExibirLog*()>;
void registrarLogGerenciadorServidor(LogGerenciadorServidor provedor); // empty: none
// The manager's log when its window is showing; nullptr otherwise.
IExibirLog* logGerenciadorServidorVisivel();

} // namespace integracoes
