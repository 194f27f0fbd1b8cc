#pragma once

// What the banks without remittance and return files answer; internal to the engine.

#include "slip_error.h"

#include <QString>

namespace slip::cnab {

inline SlipError remessaIndisponivel(const QString& codigo, const QString& nome)
{
    return SlipError(QStringLiteral("Geração de arquivo remessa não está disponível para o banco %1 - %2")
                         .arg(codigo, nome));
}

inline SlipError retornoIndisponivel(const QString& codigo, const QString& nome)
{
    return SlipError(
        QStringLiteral("Processamento de arquivo retorno não está disponível para o banco %1 - %2")
            .arg(codigo, nome));
}

// The wording some banks use for their return as well.
inline SlipError retornoIndisponivelComoRemessa(const QString& codigo, const QString& nome)
{
    return SlipError(
        QStringLiteral("Processamento de arquivo remessa não está disponível para o banco %1 - %2")
            .arg(codigo, nome));
}

} // namespace slip::cnab
