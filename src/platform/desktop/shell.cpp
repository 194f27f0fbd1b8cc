#include "platform/desktop/shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace desktop {

namespace {

Shell*& installed()
{
    static Shell* current = nullptr;
    return current;
}

// pkexec's own codes: the user dismissed the authentication, or was not authorised.
constexpr int elevationDismissed = 126;
constexpr int elevationRefused = 127;

QString executablePath(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

Shell& shell()
{
    static SystemShell system;
    return installed() ? *installed() : system;
}

void setShell(Shell* shell)
{
    installed() = shell;
}

bool SystemShell::open(const QString& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

bool SystemShell::print(const QString& file)
{
    // An absolute path never reads as an option of the command.
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QFileInfo(file).absoluteFilePath()});
    if (!lp.waitForStarted() || !lp.waitForFinished())
        return false;
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

bool SystemShell::printOn(const QString& file, const QString& printer, int copies)
{
    QStringList arguments;
    if (!printer.isEmpty())
        arguments << QStringLiteral("-d") << printer;
    arguments << QStringLiteral("-n") << QString::number(std::max(copies, 1)) << QFileInfo(file).absoluteFilePath();
    QProcess lp;
    lp.start(QStringLiteral("lp"), arguments);
    if (!lp.waitForStarted() || !lp.waitForFinished())
        return false;
    return lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
}

int SystemShell::queuedJobs(const QString& printer)
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), printer.isEmpty() ? QStringList{QStringLiteral("-o")}
                                                            : QStringList{QStringLiteral("-o"), printer});
    if (!lpstat.waitForStarted() || !lpstat.waitForFinished() || lpstat.exitStatus() != QProcess::NormalExit ||
        lpstat.exitCode() != 0)
        return 0;
    int jobs = 0;
    for (const QByteArray& line : lpstat.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            ++jobs;
    return jobs;
}

ElevatedRun SystemShell::runElevated(const QString& program, const QStringList& arguments)
{
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString target = executablePath(program);
    if (pkexec.isEmpty() || target.isEmpty())
        return {};

    QProcess process;
    process.start(pkexec, QStringList{target} + arguments);
    if (!process.waitForStarted())
        return {};
    while (process.state() != QProcess::NotRunning && !QCoreApplication::closingDown()) {
        process.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    if (process.state() != QProcess::NotRunning)
        return {true, false, -1};
    if (process.exitStatus() != QProcess::NormalExit)
        return {true, true, -1};
    const int code = process.exitCode();
    if (code == elevationDismissed || code == elevationRefused)
        return {};
    return {true, true, code};
}

RecordingShell::RecordingShell() : m_previous(installed())
{
    setShell(this);
}

RecordingShell::~RecordingShell()
{
    setShell(m_previous);
}

bool RecordingShell::open(const QString& file)
{
    m_calls.push_back({Kind::Open, file, {}});
    return openResult;
}

bool RecordingShell::print(const QString& file)
{
    m_calls.push_back({Kind::Print, file, {}});
    return printResult;
}

bool RecordingShell::printOn(const QString& file, const QString& printer, int copies)
{
    m_calls.push_back({Kind::Print, file, {printer, QString::number(copies)}});
    return printResult;
}

int RecordingShell::queuedJobs(const QString& printer)
{
    m_calls.push_back({Kind::QueuedJobs, printer, {}});
    if (jobCounts.empty())
        return 0;
    const int jobs = jobCounts.front();
    jobCounts.pop_front();
    return jobs;
}

ElevatedRun RecordingShell::runElevated(const QString& program, const QStringList& arguments)
{
    m_calls.push_back({Kind::RunElevated, program, arguments});
    return elevatedResult;
}

} // namespace desktop
