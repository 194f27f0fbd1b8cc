#include "frame/host_settings.h"

#include "platform/core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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

namespace {
QString& userFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString userConfigFolder()
{
    if (!userFolderOverride().isEmpty())
        return userFolderOverride();
    const QString environment = qEnvironmentVariable("MDFE_CONFIG_DIR");
    if (!environment.isEmpty())
        return environment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("mdfe"));
}

void setUserConfigFolder(const QString& folder)
{
    userFolderOverride() = folder;
}

QString configFile(const QString& name)
{
    const QString own = QDir(userConfigFolder()).filePath(name);
    return QFileInfo::exists(own) ? own : QDir(hostFolder()).filePath(name);
}

QString userConfigFile(const QString& name)
{
    const QString own = QDir(userConfigFolder()).filePath(name);
    if (QFileInfo::exists(own))
        return own;
    if (!QDir().mkpath(userConfigFolder()))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta de configuração %1.")
                                  .arg(QDir::toNativeSeparators(userConfigFolder())));
    const QString installation = QDir(hostFolder()).filePath(name);
    if (QFileInfo::exists(installation) && !QFile::copy(installation, own))
        throw platform::Error(QStringLiteral("Não foi possível copiar %1 para %2.")
                                  .arg(QDir::toNativeSeparators(installation), QDir::toNativeSeparators(own)));
    // The copy of a read-only installation file must take the user's writes.
    QFile::setPermissions(own, QFile::permissions(own) | QFile::WriteOwner);
    return own;
}

namespace {

// A secret of "mdfe.ini", from the environment first. The INI format reads an unquoted value with
// a comma as a list, which would silently become an empty text: such a value is refused, naming
// only the key, so that a configured secret is never dropped without a word. Secrets are the
// installation's: a user's own copy of the file does not change them.
QString secretSetting(const char* environment, const QString& key)
{
    const QString fromEnvironment = qEnvironmentVariable(environment);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings settings(QDir(hostFolder()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        throw platform::Error(
            QStringLiteral("O valor de %1 em mdfe.ini contém vírgulas: escreva-o entre aspas.").arg(key));
    return value.toString();
}

} // namespace

QString rolePassword()
{
    return secretSetting("MDFE_ROLE_PASSWORD", QStringLiteral("Database/RolePassword"));
}

QString plugBoletoToken()
{
    return secretSetting("MDFE_PLUGBOLETO_TOKEN", QStringLiteral("PlugBoleto/TokenSoftwareHouse"));
}

QString scramblerKey()
{
    // Texts already scrambled were made with the default, so an installation changes it only
    // before it stores any. An empty setting counts as none.
    const QString configured = secretSetting("MDFE_SCRAMBLER_KEY", QStringLiteral("Security/ScramblerKey"));
    return configured.isEmpty() ? QStringLiteral("T7#kP2@wQ9!zL4$mR8%xV3&nB6*cJ1(hF5)gD0-sY+uE=a?")
                                : configured;
}

} // namespace frame
