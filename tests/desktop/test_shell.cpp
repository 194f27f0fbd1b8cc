/*
 * Tests the desktop shell's printing, elevated runs and file opening without touching the real
 * desktop. SystemShellTest puts a temporary directory in front of PATH, and each test fills it
 * with small sh scripts that stand in for lp or pkexec, then checks what the shell passed to them
 * and how it read their exit codes. Opening is caught through a Qt URL handler instead. The last
 * test covers RecordingShell, which replaces the current shell for as long as it lives.
 */
#include "platform/desktop/shell.h"
#include "support/qt_printers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, which needs the meta-object code from the .moc
    // include at the end.
    void open(const QUrl& url) { urls << url; }
};

// Puts fake desktop commands first on PATH for one test.
class SystemShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        m_path = qgetenv("PATH");
        // The old PATH stays behind the fake directory, so the scripts still find real commands
        // such as sleep.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + m_path);
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // A second call with the same name overwrites the first script, which lets one test change a
    // command's behaviour halfway.
    void script(const QString& name, const QString& body)
    {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral("#!/bin/sh\n") + body.toUtf8() + '\n');
        f.close();
        // Without the execute permission the PATH search would pass over the script.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    QString file(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir bin, files;
    QByteArray m_path;
    desktop::SystemShell shell;
};

TEST_F(SystemShellTest, PrintHandsTheFileToLpAsOneArgument)
{
    const QString record = files.filePath(QStringLiteral("lp-args"));
    // This lp writes each argument on a line of its own, so an argument split in two would show as
    // two lines.
    script(QStringLiteral("lp"),
           QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'").arg(record));
    // The name is full of characters a command line would interpret: blanks, a semicolon, a
    // substitution and quotes.
    const QString awkward = file(QStringLiteral("nota; rm -rf x $(id) 'a'.pdf"));

    EXPECT_TRUE(shell.print(awkward));
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The record is read right after the call, so print must have waited for lp. One line also
    // means that no option was passed besides the file.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), awkward + QLatin1Char('\n'));

    script(QStringLiteral("lp"), QStringLiteral("echo 'lp: no default destination' >&2; exit 1"));
    EXPECT_FALSE(shell.print(awkward));
}

TEST_F(SystemShellTest, ElevatedRunWaitsForTheProgramAndTellsADecline)
{
    // This pkexec simply becomes the program it is given, so that program's exit code is the one
    // reported.
    script(QStringLiteral("pkexec"), QStringLiteral("exec \"$@\""));
    // The short sleep exposes a run that returns early, and 3 is a code that neither success nor a
    // plain failure would give.
    const desktop::ElevatedRun run =
        shell.runElevated(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2; exit 3")});
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);

    EXPECT_FALSE(shell.runElevated(QStringLiteral("programa-que-nao-existe"), {}).started);

    script(QStringLiteral("pkexec"), QStringLiteral("exit 126")); // the user dismissed the prompt
    EXPECT_FALSE(
        shell.runElevated(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")}).started);
}

TEST_F(SystemShellTest, OpenGoesToTheDesktopHandlerOfFiles)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString path = file(QStringLiteral("dados.pdf"));
    EXPECT_TRUE(shell.open(path));
    // The handler is removed before the ASSERT, which may leave the function, so that it cannot
    // outlive the catcher on the stack.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), path);
}

TEST(RecordingShell, RecordsWhileItLivesAndPutsThePreviousBack)
{
    desktop::Shell* before = &desktop::shell();
    {
        desktop::RecordingShell recording;
        EXPECT_EQ(&desktop::shell(), &recording);
        {
            desktop::RecordingShell inner;
            // Sets what print answers, so callers can be tested against a failed print without a
            // printer.
            inner.printResult = false;
            EXPECT_FALSE(desktop::shell().print(QStringLiteral("/tmp/a.pdf")));
            ASSERT_EQ(inner.calls().size(), 1u);
            EXPECT_EQ(inner.calls().front().kind, desktop::RecordingShell::Kind::Print);
        }
        EXPECT_EQ(&desktop::shell(), &recording);
        // Only the innermost recorder gets the call; the outer one saw nothing of it.
        EXPECT_TRUE(recording.calls().empty());
    }
    EXPECT_EQ(&desktop::shell(), before);
}

} // namespace

#include "test_shell.moc"
