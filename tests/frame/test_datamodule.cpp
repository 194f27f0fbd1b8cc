/*
 * Runs the library data module against a temporary host folder that holds the settings files, the
 * translation file and an ERP database file. The fixture points the frame at that folder and
 * clears the role password variable around each test, so earlier settings do not show through.
 * connectWith builds the module and opens its Database1; after that BuscaEmpresaAtual answers for
 * the new session. The translation tests skip the connection, because the dispatcher and the grid
 * localizer are set up by construction alone.
 */
#include "frame/desktop/U_Datamodule_Library.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/i18n/lang_dispatcher.h"
#include "platform/ui/grid_localizer.h"
#include "standin/erp/erp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // folder that could not be created.
        ASSERT_TRUE(folder.isValid());
        frame::setHostFolder(folder.path());
        qunsetenv("MDFE_ROLE_PASSWORD");
        erp::registerRoutines();
    }
    void TearDown() override
    {
        // The module goes first, while the host folder is still set. The folder itself is deleted
        // later, with the fixture's members, so the module's connection is gone before its
        // database file.
        dataModule.reset();
        frame::setHostFolder({});
        qunsetenv("MDFE_ROLE_PASSWORD");
    }

    // Opening with WriteOnly truncates, so a second call with the same name replaces the whole
    // file. The local QFile closes on return, which puts the content on disk before the code under
    // test reads it.
    void writeHostFile(const QString& name, const QByteArray& content)
    {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The data module with a connection of its own to an ERP database file.
    void connectWith(QStringList parameters)
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("erp.db"));
        // A second connection in the same test reuses the file and whatever it holds.
        if (!QFile::exists(path))
            erp::createDatabaseFile(path);
        parameters << QStringLiteral("SERVER NAME=") + path;
        // Assigned before open() is called, so a test can still inspect the module after open()
        // has thrown.
        dataModule = std::make_unique<TDataModule_Library>();
        dataModule->Database1->setParams(parameters);
        dataModule->Database1->open();
    }

    QTemporaryDir folder;
    std::unique_ptr<TDataModule_Library> dataModule;
};

TEST_F(DataModuleTest, AfterConnectSetsTheDefaultCompanyOrOne)
{
    // Absent, numeric, empty and non-numeric settings: the three without a usable number fall back
    // to company 1.
    const struct
    {
        QStringList parameters;
        int company;
    } cases[] = {
        {{}, 1},
        {{QStringLiteral("DEFAULT COMPANY=12")}, 12},
        {{QStringLiteral("DEFAULT COMPANY=")}, 1},
        {{QStringLiteral("DEFAULT COMPANY=x")}, 1},
    };
    for (const auto& c : cases) {
        connectWith(c.parameters);
        EXPECT_EQ(BuscaEmpresaAtual().toInt(), c.company) << c.parameters.join(u';').toStdString();
    }
}

TEST_F(DataModuleTest, SetEmpresaChangesTheSessionsCompany)
{
    connectWith({});
    EXPECT_EQ(dataModule->Database1->databaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 1);

    dataModule->SetEmpresa(5);

    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 5);
}

TEST_F(DataModuleTest, RolePasswordComesFromTheEnvironmentOrTheSettingsFile)
{
    // QString equality treats null and empty alike, so this only asks for no text.
    EXPECT_EQ(frame::rolePassword(), QString());

    writeHostFile(QStringLiteral("mdfe.ini"), "[Database]\nRolePassword=do arquivo\n");
    EXPECT_EQ(frame::rolePassword(), QStringLiteral("do arquivo"));

    // The file still holds its own password here, which shows that the environment wins.
    qputenv("MDFE_ROLE_PASSWORD", "do ambiente");
    EXPECT_EQ(frame::rolePassword(), QStringLiteral("do ambiente"));
    qunsetenv("MDFE_ROLE_PASSWORD");

    // Unquoted, a comma would turn the password into a list and drop it without a word.
    writeHostFile(QStringLiteral("mdfe.ini"), "[Database]\nRolePassword=abc,def\n");
    try {
        frame::rolePassword();
        FAIL() << "a password read as a list was accepted";
    } catch (const platform::Error& e) {
        // The error has to name the setting but must not repeat any part of its value.
        EXPECT_FALSE(e.message().contains(QStringLiteral("abc")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("RolePassword")));
    }
    writeHostFile(QStringLiteral("mdfe.ini"), "[Database]\nRolePassword=\"abc,def\"\n");
    EXPECT_EQ(frame::rolePassword(), QStringLiteral("abc,def"));
}

TEST_F(DataModuleTest, ConfiguredRolePasswordIsUsedWithoutLeakingIntoMessages)
{
    qputenv("MDFE_ROLE_PASSWORD", "s3gr3do");
    connectWith({QStringLiteral("DEFAULT COMPANY=4")});
    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 4);
    dataModule.reset();

    // A password that would end the quoted identifier is refused, and the connection with it.
    qputenv("MDFE_ROLE_PASSWORD", "abc\" OR x");
    try {
        connectWith({});
        FAIL() << "connected with an unusable role password";
    } catch (const platform::Error& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("abc")));
    }
    // The pointer was reset before the failed attempt, so this is the module that connectWith had
    // just built.
    EXPECT_FALSE(dataModule->Database1->connected());
}

TEST_F(DataModuleTest, TranslationDispatcherStartsInPortuguese)
{
    dataModule = std::make_unique<TDataModule_Library>();
    EXPECT_EQ(dataModule->siLangDispatcher_Main->activeLanguage(), i18n::Portuguese);
    EXPECT_EQ(dataModule->siLangDispatcher_Main->language(), QStringLiteral("Portuguese"));
    EXPECT_EQ(i18n::LangDispatcher::main(), dataModule->siLangDispatcher_Main);
}

TEST_F(DataModuleTest, LocalizerUsesTheFilesSecondLanguageOrItsOnlyOne)
{
    dataModule = std::make_unique<TDataModule_Library>();
    EXPECT_FALSE(dataModule->cxLocalizer->active());
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("FilterCaption"), QStringLiteral("Filter")),
              QStringLiteral("Filter"));
    dataModule.reset();

    writeHostFile(QStringLiteral("traducaodevexpress.ini"),
                  "; grid captions\n[English]\nFilterCaption=Filter\n[Portugues]\nFilterCaption=Filtro\n");
    // With two sections the second one supplies the captions: Filtro comes from there, not Filter
    // from the first.
    dataModule = std::make_unique<TDataModule_Library>();
    EXPECT_TRUE(dataModule->cxLocalizer->active());
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("FilterCaption"), QStringLiteral("Filter")),
              QStringLiteral("Filtro"));
    dataModule.reset();

    writeHostFile(QStringLiteral("traducaodevexpress.ini"), "[Espanol]\nFilterCaption=Filtrar\n");
    dataModule = std::make_unique<TDataModule_Library>();
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("FilterCaption"), QStringLiteral("Filter")),
              QStringLiteral("Filtrar"));
    // The lookup is static, so this shows that destroying the module also withdraws its captions.
    dataModule.reset();
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("FilterCaption"), QStringLiteral("Filter")),
              QStringLiteral("Filter"));
}

TEST_F(DataModuleTest, UnreadableTranslationFileFailsTheCreation)
{
    // A folder under the file's name exists but cannot be read as a file, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("traducaodevexpress.ini")));
    EXPECT_THROW(TDataModule_Library(), platform::Error);
}

} // namespace
