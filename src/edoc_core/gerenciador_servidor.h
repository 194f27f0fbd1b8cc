#pragma once

#include "edoc_core/exibir_log.h"

// The server-mode document manager's window (F_eDoc) as the follow-up work below it sees it: whether
// it is on screen, which of its pages show, and its log. The manager registers itself while its
// form exists and withdraws when the form goes; nothing registered means there is no such form.
class IGerenciadorServidor : public IExibirLog
{
public:
    virtual bool isShowing() const = 0;
    virtual bool paginaNFeVisivel() const = 0;  // TabSheetNFe
    virtual bool paginaNFSeVisivel() const = 0; // TabSheetNFSe

protected:
    ~IGerenciadorServidor() = default;
};

inline IGerenciadorServidor*& gerenciadorServidorRegistrado()
{
    static IGerenciadorServidor* gerenciador = nullptr;
    return gerenciador;
}

// F_eDoc: the registered server-mode manager, nullptr when its form does not exist.
inline IGerenciadorServidor* gerenciadorServidor()
{
    return gerenciadorServidorRegistrado();
}

// The server-mode manager's form registers itself when created and passes nullptr when destroyed.
inline void registrarGerenciadorServidor(IGerenciadorServidor* gerenciador)
{
    gerenciadorServidorRegistrado() = gerenciador;
}
