#include "power_cut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace power_cut {

namespace {

const QLatin1String kDurable(".durable");
const QLatin1String kLock(".power_cut.lock");

// Holds the folder's lock: copies are taken one at a time, in the order of the syncs.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder + QLatin1Char('/') + kLock).constData(), O_CREAT | O_RDWR, 0600))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// The copy of `path` as it is now, replacing the last one at once.
void keep(const QString& path)
{
    const QString temporary = path + kDurable + QStringLiteral(".%1").arg(::getpid());
    QFile::remove(temporary);
    if (QFile::copy(path, temporary))
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path + kDurable).constData());
}

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

struct File
{
    sqlite3_file base;
    sqlite3_file* real; // the real VFS's file, right after this struct
    char* path;         // null for a temporary file
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int fileClose(sqlite3_file* f)
{
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    std::free(file->path);
    return rc;
}

int fileRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), data, amount, offset);
}

int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}

// The one place that matters: what the file holds once synced survives a cut.
int fileSync(sqlite3_file* f, int flags)
{
    File* file = reinterpret_cast<File*>(f);
    if (!file->path)
        return file->real->pMethods->xSync(file->real, flags);
    const QString path = QFile::decodeName(file->path);
    const FolderLock lock(QFileInfo(path).absolutePath());
    const int rc = file->real->pMethods->xSync(file->real, flags);
    if (rc == SQLITE_OK)
        keep(path);
    return rc;
}

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

int fileLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}

int fileUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}

int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}

int fileControl(sqlite3_file* f, int op, void* arg)
{
    // The log's handle, asked for by the code that syncs it, is this layer's own file.
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int fileSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int fileDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}

int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}

void fileShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}

int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}

int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* data)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, data);
}

const sqlite3_io_methods g_methods = {
    3,           fileClose,   fileRead,         fileWrite,           fileTruncate,          fileSync,
    fileSize,    fileLock,    fileUnlock,       fileCheckReservedLock, fileControl,         fileSectorSize,
    fileDeviceCharacteristics, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->path = name ? strdup(name) : nullptr;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? &g_methods : nullptr;
    if (rc != SQLITE_OK && !file->base.pMethods) {
        std::free(file->path);
        file->path = nullptr;
    }
    return rc;
}

// A file removed stays removed (SQLite syncs what it needs before it removes a log).
int vfsDelete(sqlite3_vfs*, const char* name, int syncDirectory)
{
    const int rc = g_real->xDelete(g_real, name, syncDirectory);
    if (rc == SQLITE_OK)
        QFile::remove(QFile::decodeName(name) + kDurable);
    return rc;
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_real->xRandomness(g_real, size, out);
}

int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}

int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_real->xGetLastError(g_real, size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

void install()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "power_cut";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}

void settle(const QString& folder)
{
    const FolderLock lock(folder);
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        if (name.contains(kDurable) || name == kLock || name.endsWith(QLatin1String("-shm")))
            continue;
        keep(info.absoluteFilePath());
    }
}

void cut(const QString& folder)
{
    const FolderLock lock(folder);
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        const QString path = info.absoluteFilePath();
        if (name == kLock || name.endsWith(kDurable))
            continue;
        QFile::remove(path);
        if (QFileInfo::exists(path + kDurable))
            QFile::copy(path + kDurable, path);
    }
}

} // namespace power_cut
