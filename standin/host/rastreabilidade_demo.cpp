#include "standin/host/rastreabilidade_demo.h"

#include "frame/host_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace host {

void prepararRastreabilidadeDemonstracao(const QString& databasePath)
{
    if (!qgetenv("MDFE_SAFETRACE_PASTA").isEmpty())
        return;
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    if (!ini.value(QStringLiteral("SafeTrace/PastaExportacao")).toString().trimmed().isEmpty())
        return;
    qputenv("MDFE_SAFETRACE_PASTA",
            QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("safetrace")).toUtf8());
}

} // namespace host
