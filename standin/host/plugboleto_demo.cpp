#include "standin/host/plugboleto_demo.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "standin/services/plugboleto/plugboleto_demo.h"

#include <QDir>
#include <QSettings>

namespace host {

void prepararPlugBoletoDemonstracao()
{
    QSettings ini(frame::userConfigFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const QString principal = QStringLiteral("http://127.0.0.1:%1").arg(standin::kPortaPlugBoletoDemo);
    const QString impressao =
        QStringLiteral("http://127.0.0.1:%1").arg(standin::kPortaPlugBoletoImpressaoDemo);
    const std::pair<const char*, QString> valores[] = {
        {"Producao", principal + QStringLiteral("/producao")},
        {"Sandbox", principal + QStringLiteral("/sandbox")},
        {"ImpressaoProducao", impressao + QStringLiteral("/producao")},
        {"ImpressaoSandbox", impressao + QStringLiteral("/sandbox")},
        {"CnpjSoftwareHouse", QString::fromLatin1(standin::kCnpjSoftwareHouseDemo)},
        // Transportes Demonstração Ltda, company 1 of the demo database.
        {"CnpjCedente", QStringLiteral("47382915000172")},
    };
    bool mudou = false;
    for (const auto& [chave, valor] : valores) {
        const QString nome = QStringLiteral("PlugBoleto/") + QLatin1String(chave);
        if (!ini.contains(nome)) {
            ini.setValue(nome, valor);
            mudou = true;
        }
    }
    if (!mudou)
        return;
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(ini.fileName()));
}

} // namespace host
