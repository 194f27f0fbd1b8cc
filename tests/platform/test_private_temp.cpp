#include "platform/core/error.h"
#include "platform/core/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The process's own temporary folder, in a temporary folder of the test's.
class PastaTemporariaPrivada : public ::testing::Test
{
protected:
    PastaTemporariaPrivada() : m_anterior(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_tmp.path().toLocal8Bit()); }
    ~PastaTemporariaPrivada() override
    {
        if (m_anterior.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_anterior);
    }

    QTemporaryDir m_tmp;
    QByteArray m_anterior;
};

TEST_F(PastaTemporariaPrivada, IsTheProcesssOwnAndNoOneElseMayEnterIt)
{
    // What another user of the machine could have prepared under the old, predictable name.
    const QString previsivel = QDir(m_tmp.path()).filePath(QStringLiteral("mdfe-") + qEnvironmentVariable("USER"));
    ASSERT_TRUE(QDir().mkpath(previsivel));
    QFile::setPermissions(previsivel, QFile::Permissions(0x7777));

    const QString pasta = platform::privateTempFolder();
    EXPECT_TRUE(pasta.startsWith(m_tmp.path()));
    EXPECT_NE(QFileInfo(pasta).canonicalFilePath(), QFileInfo(previsivel).canonicalFilePath());
    EXPECT_EQ(QFileInfo(pasta).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());
    EXPECT_EQ(platform::privateTempFolder(), pasta);

    // Opened to others behind the process's back: refused, nothing is written there.
    QFile::setPermissions(pasta, QFile::Permissions(0x7777));
    EXPECT_THROW(platform::privateTempFolder(), platform::Error);
    // Removed by the system's cleaning: a new one.
    QDir(pasta).removeRecursively();
    const QString nova = platform::privateTempFolder();
    EXPECT_TRUE(QFileInfo(nova).isDir());
    EXPECT_NE(nova, pasta);
}

} // namespace
