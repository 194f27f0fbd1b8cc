#include "standin/host/dados_privados.h"

#include "frame/host_settings.h"
#include "standin/erp/erp_database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace host {

namespace {

constexpr QFile::Permissions kArquivo = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kPasta = kArquivo | QFile::ExeOwner | QFile::ExeUser;

void restringir(const QFileInfo& item)
{
    if (item.isSymLink())
        return;
    // What the owner had stays (a read-only file stays read-only for its owner); others lose all.
    const QFile::Permissions alvo = item.isDir() ? kPasta : item.permissions() & kPasta;
    if (item.permissions() != alvo)
        QFile::setPermissions(item.absoluteFilePath(), alvo);
}

} // namespace

void restringirAoUsuario(const QString& caminho)
{
    const QFileInfo raiz(caminho);
    if (!raiz.exists() || raiz.isSymLink())
        return;
    restringir(raiz);
    if (!raiz.isDir())
        return;
    QDirIterator itens(caminho, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (itens.hasNext()) {
        itens.next();
        restringir(itens.fileInfo());
    }
}

void protegerSegredosDemonstracao(const QString& caminhoBanco)
{
    // SQLite gives its journals the database's mode; the master database holds the same tables.
    for (const QString& banco : {caminhoBanco, erp::masterDatabasePath(caminhoBanco)})
        for (const char* sufixo : {"", "-journal", "-wal", "-shm"})
            restringirAoUsuario(banco + QLatin1String(sufixo));
    restringirAoUsuario(QFileInfo(caminhoBanco).absoluteDir().filePath(QStringLiteral("kit")));
    restringirAoUsuario(frame::userConfigFolder());
}

} // namespace host
