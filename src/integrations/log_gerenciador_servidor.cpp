#include "integrations/log_gerenciador_servidor.h"

namespace integracoes {
namespace {

LogGerenciadorServidor& provedorRegistrado()
{
    static LogGerenciadorServidor provedor;
    return provedor;
}

} // namespace

void registrarLogGerenciadorServidor(LogGerenciadorServidor provedor)
{
    provedorRegistrado() = std::move(provedor);
}

IExibirLog* logGerenciadorServidorVisivel()
{
    const LogGerenciadorServidor& provedor = provedorRegistrado();
    return provedor ? provedor() : nullptr;
}

} // namespace integracoes
