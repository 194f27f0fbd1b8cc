#include "standin/host/rastreabilidade_demo.h"

#include "platform/core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace host {

void prepararRastreabilidadeDemonstracao(const QString& databasePath)
{
    QSettings ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const QString chave = QStringLiteral("SafeTrace/PastaExportacao");
    if (ini.contains(chave))
        return;
    ini.setValue(chave, QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("safetrace")));
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(ini.fileName()));
}

} // namespace host
