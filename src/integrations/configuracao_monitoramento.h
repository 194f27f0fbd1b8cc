#pragma once

#include <QByteArray>
#include <QString>

namespace integracoes {

// The trip monitoring's settings: [MonitoramentoViagem] of "mdfe.ini" in the host's folder, each
// overridable by an environment variable.
struct ConfiguracaoMonitoramento
{
    // Time-out of every REST and SOAP call (TempoLimiteMs, MDFE_MONITORAMENTO_TEMPO_LIMITE_MS).
    int tempoLimiteMs = 30000;
    // The application code Trafegus assigned to this installation, sent as X-App-Trafegus on
    // every call (AplicacaoTrafegus, MDFE_TRAFEGUS_APLICACAO); there is no default.
    QByteArray aplicacaoTrafegus;
    // The SMP service's address (EnderecoSMP, MDFE_SMP_ENDERECO); by default the homologation
    // endpoint of the demo, the SMP stand-in on loopback.
    QString enderecoSMP = QStringLiteral("http://127.0.0.1:8098/ApisulLog.Integracao.SMP.svc");
    // Largest reply read from any of the services.
    qint64 limiteRespostaBytes = 4 * 1024 * 1024;

    static ConfiguracaoMonitoramento ler();
};

} // namespace integracoes
