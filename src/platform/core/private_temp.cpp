#include "platform/core/private_temp.h"

#include "platform/core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <unistd.h>

namespace platform {

namespace {

bool sound(const QString& folder)
{
    const QFileInfo info(folder);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::geteuid() && !(info.permissions() & others);
}

} // namespace

QString privateTempFolder()
{
    static QMutex mutex;
    static QString folder;
    QMutexLocker lock(&mutex);
    if (!folder.isEmpty() && sound(folder))
        return folder;
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        throw Error(QStringLiteral("A pasta temporária %1 foi alterada por outro usuário ou processo; os arquivos "
                                   "não são gravados nela.")
                        .arg(QDir::toNativeSeparators(folder)));
    // A new one when there was none, or when the system's cleaning removed it.
    QTemporaryDir made(QDir(QDir::tempPath()).filePath(QStringLiteral("mdfe-XXXXXX")));
    if (!made.isValid() || !sound(made.path()))
        throw Error(QStringLiteral("Não foi possível criar uma pasta temporária própria em %1.")
                        .arg(QDir::toNativeSeparators(QDir::tempPath())));
    made.setAutoRemove(false);
    folder = made.path();
    return folder;
}

} // namespace platform
