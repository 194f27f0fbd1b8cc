#include "frame/host_settings.h"

#include "platform/core/error.h"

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

namespace {

// A secret of "mdfe.ini", from the environment first. The INI format reads an unquoted value with
// a comma as a list, which would silently become an empty text: such a value is refused, naming
// only the key, so that a configured secret is never dropped without a word.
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
