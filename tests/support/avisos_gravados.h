#pragma once

// The user's messages as the core routines give them, recorded in order; every question is
// answered No.
#include "edoc_core/avisos_usuario.h"

#include <QStringList>

struct AvisosGravados final : IAvisosUsuario
{
    QStringList textos;
    void informacao(const QString& texto) override { textos << texto; }
    void aviso(const QString& texto) override { textos << texto; }
    void erro(const QString& texto) override { textos << texto; }
    bool pergunta(const QString& texto) override
    {
        textos << texto;
        return false;
    }
};
