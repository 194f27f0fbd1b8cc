#include "integrations/configuracao_monitoramento.h"

#include "frame/host_settings.h"

#include <QDir>
#include <QSettings>

namespace integracoes {

ConfiguracaoMonitoramento ConfiguracaoMonitoramento::ler()
{
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const auto valor = [&](const char* ambiente, const char* chave) {
        const QByteArray doAmbiente = qgetenv(ambiente);
        if (!doAmbiente.isEmpty())
            return QString::fromUtf8(doAmbiente);
        return ini.value(QStringLiteral("MonitoramentoViagem/") + QLatin1String(chave)).toString();
    };
    ConfiguracaoMonitoramento c;
    bool ok = false;
    const int tempo = valor("MDFE_MONITORAMENTO_TEMPO_LIMITE_MS", "TempoLimiteMs").toInt(&ok);
    if (ok && tempo > 0)
        c.tempoLimiteMs = tempo;
    c.aplicacaoTrafegus = valor("MDFE_TRAFEGUS_APLICACAO", "AplicacaoTrafegus").trimmed().toUtf8();
    const QString smp = valor("MDFE_SMP_ENDERECO", "EnderecoSMP").trimmed();
    if (!smp.isEmpty())
        c.enderecoSMP = smp;
    return c;
}

} // namespace integracoes
