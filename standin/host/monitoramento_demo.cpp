#include "standin/host/monitoramento_demo.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"

#include <QSettings>

namespace host {

void prepararMonitoramentoDemonstracao()
{
    QSettings ini(frame::userConfigFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const struct
    {
        const char* chave;
        const char* valor;
    } demo[] = {
        {"MonitoramentoViagem/AplicacaoTrafegus", "101"},
        {"MonitoramentoViagem/EnderecoSMP", "http://127.0.0.1:8098/ApisulLog.Integracao.SMP.svc"},
    };
    for (const auto& d : demo)
        if (!ini.contains(QLatin1String(d.chave)))
            ini.setValue(QLatin1String(d.chave), QLatin1String(d.valor));
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(ini.fileName()));
}

} // namespace host
