#include "platform/desktop/special_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace desktop {

namespace {

QString location(QStandardPaths::StandardLocation kind)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(kind));
}

QString machineWideData()
{
    const QString personal = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : all) {
        if (folder != personal)
            return QDir::cleanPath(folder);
    }
    return {};
}

} // namespace

QString specialFolder(int number)
{
    switch (number) {
    case csidl::Desktop:
    case csidl::DesktopDirectory:
        return location(QStandardPaths::DesktopLocation);
    case csidl::Personal:
        return location(QStandardPaths::DocumentsLocation);
    case csidl::MyMusic:
        return location(QStandardPaths::MusicLocation);
    case csidl::MyVideo:
        return location(QStandardPaths::MoviesLocation);
    case csidl::MyPictures:
        return location(QStandardPaths::PicturesLocation);
    case csidl::Fonts:
        return location(QStandardPaths::FontsLocation);
    case csidl::AppData:
    case csidl::LocalAppData:
        return location(QStandardPaths::GenericDataLocation);
    case csidl::InternetCache:
        return location(QStandardPaths::GenericCacheLocation);
    case csidl::CommonAppData:
        return machineWideData();
    case csidl::System:
        return systemFolder();
    case csidl::Profile:
        return location(QStandardPaths::HomeLocation);
    default:
        return {};
    }
}

QString systemFolder()
{
    return QStringLiteral("/usr/lib");
}

} // namespace desktop
