#include "platform/core/private_temp.h"

#include "platform/core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <cstdint>
#include <sys/xattr.h>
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

// Files are made with the mode their writer asks for less the process's mask, commonly 0644: a
// default access list on the folder takes the mask's place for everything made in it, so a file
// that a library or another program writes there is the owner's only as well. Written in the
// kernel's own layout (a version, then tag, permissions and id per entry); a file system without
// access lists keeps the mask, and the folder's 0700 still keeps others out.
void filesOwnerOnly(const QString& folder)
{
    struct Entry
    {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct Acl
    {
        std::uint32_t version = 2;
        Entry entries[3] = {{0x01, 7, 0xFFFFFFFFu}, {0x04, 0, 0xFFFFFFFFu}, {0x20, 0, 0xFFFFFFFFu}};
    } acl;
    ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", &acl, sizeof acl, 0);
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
    filesOwnerOnly(made.path());
    folder = made.path();
    return folder;
}

QString privateTempFile(const QString& name)
{
    return QDir(privateTempFolder()).filePath(name);
}

} // namespace platform
