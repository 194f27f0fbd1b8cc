#pragma once

#include <QString>

namespace integracoes {

// The insurer's settings in "mdfe.ini" beside the host, each overridable by an environment
// variable. Their calls' time-out and reply limit are those of
// ConfiguracaoMonitoramento.
struct ConfiguracaoLogistica
{
    // The insurer's endorsement service ([Averbacao] EnderecoSeguradora, MDFE_SEGURADORA_ENDERECO);
    // by default the demo's stand-in on loopback.
    QString enderecoSeguradora = QStringLiteral("http://127.0.0.1:8100/index.soap");

    static ConfiguracaoLogistica ler();
};

} // namespace integracoes
