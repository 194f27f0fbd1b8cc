/*
 * Tests the module's exported entry points with a test database in the role of the host. DBSync
 * attaches the module to the host's connection and takes over the session rows prefixed *BDE*; the
 * tests then read the result through DataModule_Library and other globals, and LibExit tears the
 * module down again. Windows are scripted: a test queues its answer in `dialogs` or `modals`
 * before the call that opens one, and checks the records afterwards. ClockCheckTest repeats one
 * test over several server clock offsets, and OwnConnectionTest calls DBSync without a handle, so
 * that the module connects to a database file by itself.
 */
#include "billing/U_EdocImpressaoBoleto.h"
#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/boletos_plugboleto.h"
#include "edoc_core/impressao_boleto.h"
#include "frame/desktop/U_Datamodule_Library.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "mdfe/U_MDFe.h"
#include "module/module_exports.h"
#include "module/module_frame.h"
#include "module/shared_dialogs.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/session_context.h"
#include "platform/i18n/lang_dispatcher.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"
#include "slip_engine/impressao/visualizacao_boleto.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/monitoramento/trafegus.h"
#include "support/test_queries.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compared whole with the dialog's text, so a change of wording in the module has to be made here
// too.
const QString kClockWarning = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// The fixture is new for each test, but the module's globals, the clock offset and the host folder
// belong to the process. Whatever a test changes there must be put back in TearDown, or the next
// test starts from it.
class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        frame::setHostFolder(folder.path());
        // A password in the environment of whoever runs the tests must not influence the result.
        qunsetenv("MDFE_ROLE_PASSWORD");
    }

    void TearDown() override
    {
        // Also runs after tests that already called LibExit, so a second call has to be harmless.
        // The manifest list is deleted separately because LibExit leaves an open one alone; with
        // no list the pointer is null and the delete does nothing.
        LibExit();
        delete F_MDFe.data();
        db::ServerClock::setOffsetSeconds(0);
        frame::setHostFolder({});
    }

    // Leaves a row as the host would, under this process's desktop key. The order goes into
    // n_value, which decides the sequence of the adopted parameters, not the order of insertion.
    void addSessionRow(const QString& name, const QString& value, int order)
    {
        host.exec(QStringLiteral("INSERT INTO merva.merva_session (name, c_value, n_value, session_key) "
                                 "VALUES (:n, :c, :o, :k)"),
                  parametrosSql({{"n", name}, {"c", value}, {"o", order}, {"k", db::desktopSessionKey()}}));
    }

    // Hands over the host's connection by its name. The temporary byte array lives until the call
    // returns, so the pointer is valid during DBSync but must not be kept by it.
    void dbSync() { DBSync(nullptr, host.connectionName().toUtf8().constData(), nullptr); }

    // Takes a LIKE pattern and counts the rows of every session key, not just this desktop's. The
    // test with a second desktop depends on that.
    int sessionRows(const QString& like)
    {
        return scalar(host, QStringLiteral("SELECT COUNT(*) FROM merva.merva_session WHERE name LIKE :p"),
                      parametrosSql({{"p", like}}))
            .toInt();
    }

    // These two dereference DataModule_Library, so they may be called only between dbSync and
    // LibExit.
    int language() const { return DataModule_Library->siLangDispatcher_Main->activeLanguage(); }
    QStringList adoptedParams() const { return DataModule_Library->Database1->params(); }

    QTemporaryDir folder;
    // TearDown runs before the members are destroyed, so the module has let go of this connection
    // by the time it closes.
    TestDatabase host{QStringLiteral("Host_Base")};
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
};

TEST_F(ModuleTest, WithoutStartupRowsTheParameterListIsEmptyAndTheLanguagePortuguese)
{
    // A row without the *BDE* prefix is not a parameter: it must stay out of the list and survive
    // the hand-over, which is why one row is still counted below.
    addSessionRow(QStringLiteral("OUTRO PROGRAMA"), QStringLiteral("x"), 1);

    dbSync();

    EXPECT_TRUE(adoptedParams().isEmpty());
    EXPECT_EQ(language(), i18n::Portuguese);
    EXPECT_EQ(sessionRows(QStringLiteral("%")), 1);
    EXPECT_TRUE(DataModule_Library->Database1->connected());
    // The module works on the host's own connection instead of opening a second one.
    EXPECT_EQ(DataModule_Library->Database1->handle(), host.connectionName());
}

TEST_F(ModuleTest, StartupRowsAreAdoptedInTheHostsOrderAndConsumed)
{
    // Inserted out of sequence on purpose: sorted by n_value the parameters come out as USER NAME
    // (1), LANGUAGE (2), VAZIO (3). The prefix is cut off, and a null value still yields an entry,
    // "VAZIO=".
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 2);
    addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("MERVA"), 1);
    addSessionRow(QStringLiteral("*BDE*VAZIO"), QString(), 3);
    addSessionRow(QStringLiteral("OUTRO PROGRAMA"), QStringLiteral("x"), 0);

    dbSync();

    EXPECT_EQ(adoptedParams(), QStringList({QStringLiteral("USER NAME=MERVA"), QStringLiteral("LANGUAGE=3"),
                                            QStringLiteral("VAZIO=")}));
    EXPECT_EQ(language(), i18n::English);
    EXPECT_EQ(sessionRows(QStringLiteral("*BDE*%")), 0);
    EXPECT_EQ(sessionRows(QStringLiteral("OUTRO%")), 1);

    // Consumed: the next hand-over finds nothing.
    dbSync();
    // The second list replaces the first instead of adding to it, and the language falls back from
    // English to the default.
    EXPECT_TRUE(adoptedParams().isEmpty());
    EXPECT_EQ(language(), i18n::Portuguese);
}

TEST_F(ModuleTest, AnotherDesktopsStartupRowsAreNeitherReadNorConsumed)
{
    // Another desktop starting at the same time left its parameters under its own key.
    host.exec(QStringLiteral("INSERT INTO merva.merva_session (name, c_value, n_value, session_key) "
                             "VALUES ('*BDE*LANGUAGE', '3', 1, 'outra-maquina:42')"));
    // If the key were ignored, LANGUAGE=3 would turn up in the list as well and both rows would be
    // gone.
    addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);

    dbSync();

    EXPECT_EQ(adoptedParams(), QStringList({QStringLiteral("LANGUAGE=2")}));
    EXPECT_EQ(language(), i18n::Spanish);
    EXPECT_EQ(sessionRows(QStringLiteral("*BDE*%")), 1) << "the other desktop's row stays for it";
}

TEST_F(ModuleTest, LanguageComesFromTheParameterWithPortugueseAsDefault)
{
    // Text that is no number, a number without a language and a null value all lead to Portuguese.
    const struct
    {
        QString value;
        int expected;
    } cases[] = {
        {QStringLiteral("2"), i18n::Spanish},
        {QStringLiteral("3"), i18n::English},
        {QStringLiteral("abc"), i18n::Portuguese},
        {QStringLiteral("9"), i18n::Portuguese},
        {QString(), i18n::Portuguese},
    };
    // Each dbSync consumes its row, so the next round sees its own value alone. As "abc" follows
    // "3", the loop also shows that a bad value resets the language rather than keeping English.
    for (const auto& c : cases) {
        addSessionRow(QStringLiteral("*BDE*LANGUAGE"), c.value, 1);
        dbSync();
        EXPECT_EQ(language(), c.expected) << c.value.toStdString();
    }
}

TEST_F(ModuleTest, QtsOwnButtonsSpeakTheModulesLanguage)
{
    // The null language comes right after English, so its Portuguese texts prove that the earlier
    // translation was replaced.
    const struct
    {
        QString language;
        QStringList buttons; // Yes, No, Cancel, OK as the message dialogs show them
    } cases[] = {
        {QStringLiteral("1"), {QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("Cancelar"), QStringLiteral("OK")}},
        {QStringLiteral("2"), {QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("Cancelar"), QStringLiteral("Aceptar")}},
        {QStringLiteral("3"), {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel"), QStringLiteral("OK")}},
        {QString(), {QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("Cancelar"), QStringLiteral("OK")}},
    };
    for (const auto& c : cases) {
        addSessionRow(QStringLiteral("*BDE*LANGUAGE"), c.language, 1);
        dbSync();
        // Built after dbSync, because the standard buttons take their texts from the translation
        // installed at that moment.
        QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
        QStringList shown;
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            shown << box.button(button)->text();
        EXPECT_EQ(shown, c.buttons) << c.language.toStdString();
    }
    // The translation goes with the module.
    LibExit();
    // "&Yes" is Qt's untranslated text. The last round left Portuguese active, so seeing it here
    // means that LibExit removed the translation.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}

TEST_F(ModuleTest, AttachingTheHostsHandleKeepsTheHostSessionsCompany)
{
    // The host has already chosen company 7 in its session. The default of 12 must not overwrite
    // that on an attached connection; OwnConnectionTest covers the case where the default does
    // apply.
    host.exec(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(7); END;"));
    addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("12"), 1);

    dbSync();

    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 7);
}

TEST_F(ModuleTest, ExceptionsOfEventHandlersGoToTheErrorDialogAfterDBSync)
{
    dbSync();
    QString shown;
    // The text is copied while the dialog is open. The cast is unchecked and relies on F_Erro
    // being the window shown, which the object name below confirms.
    modals.answer([&shown](QDialog& dialog) {
        shown = static_cast<TF_Erro&>(dialog).Memo1->toPlainText();
        return int(QDialog::Accepted);
    });

    // runGuarded catches the exception and passes it to the handler in place since dbSync, so
    // control comes back here instead of the exception ending the test.
    ui::runGuarded([] { throw platform::Error(QStringLiteral("Falhou.")); });

    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records()[0].objectName, QStringLiteral("F_Erro"));
    EXPECT_EQ(shown, QStringLiteral("Falhou."));
    // The error did not also appear as a plain message box.
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(ModuleTest, StartupCreatesTheSharedObjectsAndSetsTheShortDateFormat)
{
    // Starts from a different format, so the value expected below can only come from dbSync.
    platform::FormatSettings::instance().shortDateFormat = QStringLiteral("yyyy-mm-dd");

    dbSync();

    EXPECT_TRUE(F_PesquisaGlobal5 && F_PesquisaGlobal2 && F_PesquisaGlobal && F_Erro && DataModule_Library);
    EXPECT_EQ(DataModule_Library->parent(), QCoreApplication::instance());
    // The manifest list's "e&Doc" finds the kit-mode manager, and the managers the slip form.
    EXPECT_TRUE(criadorGerenciadorRegistrado(ModoGerenciador::Kit));
    const std::unique_ptr<IImpressaoBoleto> boletos = criarImpressaoBoleto();
    EXPECT_TRUE(dynamic_cast<TF_eDocImpressaoBoleto*>(boletos.get()));
    // The global pointer follows the object the factory returned, while the caller owns it.
    EXPECT_EQ(F_eDocImpressaoBoleto.data(), boletos.get());
    EXPECT_TRUE(criarBoletosPlugBoleto());
    EXPECT_EQ(platform::FormatSettings::instance().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // Slips open in the module's preview window.
    EXPECT_NE(slip::visualizacaoBoleto(), nullptr);
}

TEST_F(ModuleTest, TheTripMonitoringExportOpensTheFormOnADemoRomaneioThatSendsAndCancelsItsTrip)
{
    erp::loadDemoData(host.connection());
    standin::TrafegusStandin trafegus;
    trafegus.iniciar();
    trafegus.semearDemo();
    host.exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
              parametrosSql({{"u", trafegus.urlBase()}}));
    {
        // The inner block matters: QSettings writes pending values when destroyed, so the ini file
        // is complete in the host folder before the module reads it.
        QSettings ini(folder.filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("MonitoramentoViagem/AplicacaoTrafegus"), QStringLiteral("101"));
    }
    dbSync();
    QStringList linhas;
    QString titulo;
    modals.answer([&](QDialog& dialog) {
        auto& form = static_cast<TF_IntegracaoMonitoramentoViagens&>(dialog);
        titulo = form.windowTitle();
        form.btn_Envia->click();
        // Queued for the question that the cancel click asks; the answer has to be waiting before
        // the click.
        dialogs.answer(ui::Button::Yes);
        form.btnCancela->click();
        // Title and memo are copied out because the form need not exist any more once the call has
        // returned.
        linhas = form.memoRetorno->toPlainText().split(QLatin1Char('\n'));
        return int(QDialog::Accepted);
    });

    Ex_F_IntegracaoMonitoramentoViagens(nullptr, 1, 601);

    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records()[0].objectName, QStringLiteral("F_IntegracaoMonitoramentoViagens"));
    EXPECT_EQ(titulo, QStringLiteral("Integração Monioramento de Viagem - Trafegus"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Viagem Efetivada com sucesso!"))) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("Viagem Cancelada com sucesso!")));
    EXPECT_EQ(scalar(host, QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601"))
                  .toString(),
              QStringLiteral("3"));
}

TEST_F(ModuleTest, LibExitReleasesTheManagerAndFreesTheSharedObjectsInOrderButNotAnOpenManifestList)
{
    dbSync();
    // Opened without modal, the list stays alive after the call and can be shown to outlast
    // LibExit.
    Ex_F_MDFe(nullptr, false);
    ASSERT_TRUE(F_MDFe);

    QStringList freed;
    const QList<QObject*> objects{F_PesquisaGlobal5, F_PesquisaGlobal2, F_PesquisaGlobal, F_Erro,
                                  DataModule_Library};
    for (QObject* object : objects) {
        // The name is read now, since the destroyed signal comes when the object is already being
        // torn down. The slots write to `freed` by reference, so the list must outlive the
        // objects.
        const QString name = object->objectName();
        QObject::connect(object, &QObject::destroyed, [&freed, name] { freed << name; });
    }

    // A manager the list asked for, with the company parameters the factory read.
    host.exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) "
                             "VALUES (1, 'Transportes Demonstração Ltda', '47.382.915/0001-72', 'PR')"));
    host.exec(
        QStringLiteral("INSERT INTO MERVA_NFE.PARAMETROS (CODIGO_EMPRESA, MENSAGEIRO) VALUES (1, 'N')"));
    IImplementsEdoc* gerenciador = nullptr;
    criarGerenciadorEdoc(2, gerenciador, 1);
    // The factory hands back an interface; the cross-cast reaches the QObject behind it, whose
    // destroyed signal is needed. A null here would mean that no manager was created.
    auto* form = dynamic_cast<QObject*>(gerenciador);
    ASSERT_NE(form, nullptr);
    QObject::connect(form, &QObject::destroyed, [&freed] { freed << QStringLiteral("F_eDoc_Nativo"); });
    EXPECT_FALSE(parametrosEmpresa().CNPJ.isEmpty());

    LibExit();

    // The factories now return null, so nothing can be built through them after the module has
    // gone.
    EXPECT_FALSE(criadorGerenciadorRegistrado(ModoGerenciador::Kit));
    EXPECT_FALSE(criarImpressaoBoleto());
    EXPECT_FALSE(criarBoletosPlugBoleto());
    EXPECT_TRUE(parametrosEmpresa().CNPJ.isEmpty());
    EXPECT_EQ(slip::visualizacaoBoleto(), nullptr) << "the preview's code goes with the module";
    // The manager goes before the shared objects, and DataModule_Library, which holds the database
    // connection, goes last. A change to this order in LibExit shows up here.
    EXPECT_EQ(freed, QStringList({QStringLiteral("F_eDoc_Nativo"), QStringLiteral("F_PesquisaGlobal5"),
                                  QStringLiteral("F_PesquisaGlobal2"), QStringLiteral("F_PesquisaGlobal"),
                                  QStringLiteral("F_Erro"), QStringLiteral("DataModule_Library")}));
    EXPECT_FALSE(F_PesquisaGlobal5 || F_PesquisaGlobal2 || F_PesquisaGlobal || F_Erro || DataModule_Library);
    EXPECT_TRUE(F_MDFe);
}

// One clock scenario. `modal` is passed on to Ex_F_MDFe, and `refused` says that the warning is
// expected in place of the list; it is combined only with modal, as a non-modal call is expected
// to open its list regardless. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct ClockCase
{
    const char* name;
    qint64 offsetSeconds;
    bool modal;
    bool refused;
};

class ClockCheckTest : public ModuleTest, public ::testing::WithParamInterface<ClockCase>
{
};

TEST_P(ClockCheckTest, ModalListOpensOnlyWhenTheClocksAgreeWithinThreeHours)
{
    const ClockCase& c = GetParam();
    dbSync();
    // Set after dbSync, so that the hand-over runs with equal clocks and the offset affects just
    // the call under test. TearDown sets it back to zero.
    db::ServerClock::setOffsetSeconds(c.offsetSeconds);
    // Just one window is expected per case, so just that answer is queued. The non-modal case
    // waits for no answer and gets none.
    if (c.refused)
        dialogs.answer(ui::Button::Ok);
    else if (c.modal)
        modals.answer([](QDialog& form) {
            EXPECT_TRUE(form.isVisible());
            return int(QDialog::Accepted);
        });

    Ex_F_MDFe(nullptr, c.modal);

    if (c.refused) {
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Warning);
        EXPECT_EQ(dialogs.records()[0].text, kClockWarning);
        EXPECT_EQ(dialogs.records()[0].buttons, ui::Buttons(ui::Button::Ok));
        EXPECT_TRUE(modals.records().empty());
    } else {
        EXPECT_TRUE(dialogs.records().empty());
    }
    if (c.modal) {
        // Holds for a refused list too, which leaves no form behind.
        EXPECT_FALSE(F_MDFe) << "a modal list is freed when the call ends";
        if (!c.refused) {
            ASSERT_EQ(modals.records().size(), 1u);
            EXPECT_EQ(modals.records()[0].className, QStringLiteral("TF_MDFe"));
            EXPECT_EQ(modals.records()[0].caption,
                      QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe"));
        }
    } else {
        ASSERT_TRUE(F_MDFe);
        EXPECT_TRUE(F_MDFe->isVisible());
        EXPECT_TRUE(modals.records().empty());
    }
}

constexpr qint64 kThreeHours = 3 * 60 * 60;

// The limit is 10800 s: that offset still passes, while 10860 s is refused in either direction.
// The last case is 54000 s ahead and opens all the same, because a non-modal list is not checked.
INSTANTIATE_TEST_SUITE_P(Clocks, ClockCheckTest,
                         ::testing::Values(ClockCase{"same_time", 0, true, false},
                                           ClockCase{"server_exactly_3h_ahead", kThreeHours, true, false},
                                           ClockCase{"server_3h01_ahead", kThreeHours + 60, true, true},
                                           ClockCase{"server_3h01_behind", -(kThreeHours + 60), true, true},
                                           ClockCase{"not_modal_5h_ahead", 5 * kThreeHours, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockDifference, ExactlyThreeHoursPassesEitherWay)
{
    // The 400 ms test how fractions are treated. Three hours back, the exact gap is 10800.4 s and
    // must pass; three hours and a second ahead, it is 10800.6 s and must not. So neither
    // comparing the exact gap nor cutting it to whole seconds gives all four results.
    const QDateTime local(QDate(2024, 5, 10), QTime(12, 0, 0, 400));
    const QDateTime server(QDate(2024, 5, 10), QTime(12, 0, 0));
    EXPECT_FALSE(frame::RelogioDivergente(server.addSecs(kThreeHours), local));
    EXPECT_FALSE(frame::RelogioDivergente(server.addSecs(-kThreeHours), local));
    EXPECT_TRUE(frame::RelogioDivergente(server.addSecs(kThreeHours + 1), local));
    EXPECT_TRUE(frame::RelogioDivergente(server.addSecs(-kThreeHours - 1), local));
}

// The module's own connection: DBSync without a handle opens one from the parameters it holds,
// adopts the host's parameters, and every later connection runs the after-connect step.
class OwnConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        frame::setHostFolder(folder.path());
        qunsetenv("MDFE_ROLE_PASSWORD");
        path = folder.filePath(QStringLiteral("erp.db"));
        // The file must exist before the module connects, as its path is what SERVER NAME carries.
        erp::createDatabaseFile(path);
    }

    void TearDown() override
    {
        LibExit();
        frame::setHostFolder({});
    }

    // Writes the host's rows through a short-lived connection that is closed on return, before the
    // module opens the file. The rows are numbered 1, 2 and so on in list order, which becomes the
    // parameter order.
    void addSessionRows(const QList<std::pair<QString, QString>>& rows)
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_rows")), path);
        db::Connection connection(sql.database());
        int order = 0;
        for (const auto& [name, value] : rows)
            connection.execute(
                QStringLiteral("INSERT INTO merva.merva_session (name, c_value, n_value, session_key) "
                               "VALUES (:n, :c, :o, :k)"),
                parametrosSql({{"n", name}, {"c", value}, {"o", ++order}, {"k", db::desktopSessionKey()}}));
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(OwnConnectionTest, DefaultCompanyParameterSetsTheSessionsCompany)
{
    // A missing parameter and one that is no number both leave company 1. Placing "doze" after
    // "12" shows that the 12 does not linger.
    const struct
    {
        QString value; // null: no parameter
        int company;
    } cases[] = {{QString(), 1}, {QStringLiteral("12"), 12}, {QStringLiteral("doze"), 1}};

    for (const auto& c : cases) {
        // The adopted list replaces the one set by hand below, so the host's rows must name the
        // server again.
        QList<std::pair<QString, QString>> rows{{QStringLiteral("*BDE*SERVER NAME"), path}};
        if (!c.value.isNull())
            rows.append({QStringLiteral("*BDE*DEFAULT COMPANY"), c.value});
        addSessionRows(rows);
        // Creates DataModule_Library ahead of DBSync, which would otherwise be too late for giving
        // it a parameter.
        frame::LibraryLoad();
        // The host's rows lie in the database that has yet to be opened, so the path for the first
        // connection must be set directly.
        DataModule_Library->Database1->setParams({QStringLiteral("SERVER NAME=") + path});

        DBSync(nullptr, nullptr, nullptr);

        EXPECT_EQ(DataModule_Library->Database1->param(QStringLiteral("SERVER NAME")), path);
        EXPECT_EQ(BuscaEmpresaAtual().toInt(), c.company) << c.value.toStdString();
        // Ends this round's connection and its session company; the next round loads the module
        // afresh.
        LibExit();
    }
}

} // namespace
