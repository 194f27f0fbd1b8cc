#include "integrations/configuracao_logistica.h"

#include "frame/host_settings.h"

#include <QDir>
#include <QSettings>

namespace integracoes {

ConfiguracaoLogistica ConfiguracaoLogistica::ler()
{
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const auto valor = [&](const char* ambiente, const char* chave) {
        const QByteArray doAmbiente = qgetenv(ambiente);
        return (doAmbiente.isEmpty() ? ini.value(QLatin1String(chave)).toString() : QString::fromUtf8(doAmbiente))
            .trimmed();
    };
    ConfiguracaoLogistica c;
    if (const QString endereco = valor("MDFE_SEGURADORA_ENDERECO", "Averbacao/EnderecoSeguradora"); !endereco.isEmpty())
        c.enderecoSeguradora = endereco;
    return c;
}

} // namespace integracoes
