#pragma once

#include "slip_error.h"

#include <QString>

// Message of the SlipError that `acao` raises, or a note that none was raised.
template <typename Acao> QString mensagemDe(Acao acao)
{
    try {
        acao();
    } catch (const slip::SlipError& erro) {
        return erro.message();
    }
    return QStringLiteral("<nenhum erro>");
}

template <typename Acao> QString mensagemDeConversao(Acao acao)
{
    try {
        acao();
    } catch (const slip::ConversionError& erro) {
        return erro.message();
    }
    return QStringLiteral("<nenhum erro de conversão>");
}
