#pragma once

#include "edoc_core/avisos_usuario.h"

namespace edoc {

// The document managers' notices as the module's message dialogs (platform/ui), which tests answer
// through their scripted dialogs.
class AvisosJanela final : public IAvisosUsuario
{
public:
    void informacao(const QString& texto) override;
    void aviso(const QString& texto) override;
    void erro(const QString& texto) override;
    bool pergunta(const QString& texto) override;
};

// Installs the module's message dialogs as the managers' notices (the module's start-up), and
// removes them (its unloading) when they are still the ones installed.
void instalarAvisosJanela();
void retirarAvisosJanela();

} // namespace edoc
