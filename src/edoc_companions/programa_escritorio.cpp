#include "edoc_companions/programa_escritorio.h"

#include "platform/core/error.h"
#include "platform/core/private_temp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace programa_escritorio {

namespace {

// A conversion of a page or two takes seconds; a program that hangs must not hold the screen.
constexpr int kTempoLimiteMs = 120000;

} // namespace

QString executavel()
{
    for (const char* nome : {"soffice", "libreoffice"}) {
        const QString caminho = QStandardPaths::findExecutable(QLatin1String(nome));
        if (!caminho.isEmpty())
            return caminho;
    }
    return {};
}

QString converterParaPdf(const QString& documento)
{
    const QString programa = executavel();
    if (programa.isEmpty())
        throw platform::Error(QStringLiteral("Não foi possível iniciar o OpenOffice.\r\nVerifique se este software está "
                                             "instalado!"));
    // The program's settings, private to this process.
    static QTemporaryDir perfil(QDir(platform::privateTempFolder()).filePath(QStringLiteral("perfil-XXXXXX")));
    const QFileInfo origem(documento);
    const QString pdf = origem.absolutePath() + QLatin1Char('/') + origem.completeBaseName() + QStringLiteral(".pdf");
    QFile::remove(pdf);
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(perfil.path()).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                              QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                              origem.absolutePath(), origem.absoluteFilePath()});
    if (!processo.waitForStarted())
        throw platform::Error(QStringLiteral("Não foi possível iniciar o OpenOffice.\r\nVerifique se este software está "
                                             "instalado!"));
    const QDeadlineTimer prazo(kTempoLimiteMs);
    while (processo.state() != QProcess::NotRunning && !prazo.hasExpired()) {
        processo.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    if (processo.state() != QProcess::NotRunning) {
        processo.kill();
        processo.waitForFinished();
        throw platform::Error(QStringLiteral("O OpenOffice não terminou a conversão de \"%1\".").arg(origem.fileName()));
    }
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0 || !QFileInfo::exists(pdf))
        throw platform::Error(QStringLiteral("O OpenOffice não converteu \"%1\": %2")
                                  .arg(origem.fileName(), QString::fromLocal8Bit(processo.readAll()).trimmed()));
    return pdf;
}

} // namespace programa_escritorio
