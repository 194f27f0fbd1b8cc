#include "edoc_core/instalacao_configurada.h"

#include "frame/U_MERVA.h"
#include "frame/host_settings.h"

#include <QSettings>

bool instalacaoConfigurada(const char* variavelAmbiente, const QString& chaveIni)
{
    QString nome = QString::fromUtf8(qgetenv(variavelAmbiente)).trimmed();
    if (nome.isEmpty()) {
        const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
        nome = ini.value(chaveIni).toString().trimmed();
    }
    return !nome.isEmpty() && nome.toUpper() == BuscaNomeInstalacao().trimmed();
}
