#include "frame/host_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace frame {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString hostFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void setHostFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString rolePassword()
{
    const QString fromEnvironment = qEnvironmentVariable("MDFE_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings settings(QDir(hostFolder()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    return settings.value(QStringLiteral("Database/RolePassword")).toString();
}

} // namespace frame
