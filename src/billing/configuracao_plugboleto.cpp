#include "billing/configuracao_plugboleto.h"

#include "frame/host_settings.h"

#include <QDir>
#include <QSettings>

namespace billing {
namespace {

int positivo(const QSettings& ini, const char* chave, int padrao)
{
    bool ok = false;
    const int valor = ini.value(QLatin1String(chave)).toInt(&ok);
    return ok && valor > 0 ? valor : padrao;
}

} // namespace

ConfiguracaoPlugBoleto configuracaoPlugBoleto()
{
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const auto texto = [&ini](const char* chave) {
        return ini.value(QStringLiteral("PlugBoleto/") + QLatin1String(chave)).toString().trimmed();
    };
    ConfiguracaoPlugBoleto c;
    c.urlProducao = texto("Producao");
    c.urlSandbox = texto("Sandbox");
    c.urlImpressaoProducao = texto("ImpressaoProducao");
    c.urlImpressaoSandbox = texto("ImpressaoSandbox");
    c.cnpjSoftwareHouse = texto("CnpjSoftwareHouse");
    c.tokenSoftwareHouse = frame::plugBoletoToken().trimmed();
    c.cnpjCedente = texto("CnpjCedente");
    c.tempoLimiteMs = positivo(ini, "PlugBoleto/TempoLimite", 30) * 1000;
    c.esperaImpressaoMs = positivo(ini, "PlugBoleto/EsperaImpressao", c.esperaImpressaoMs);
    return c;
}

} // namespace billing
