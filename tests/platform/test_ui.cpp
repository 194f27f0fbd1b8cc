#include "platform/core/error.h"
#include "platform/ui/grid_localizer.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ScriptedDialogs, RecordsEachDialogAndAnswersInOrder)
{
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::No);

    ui::warning(QStringLiteral("Atenção"));
    const ui::Button pressed = ui::confirmation(QStringLiteral("Confirma?"), ui::Button::Yes | ui::Button::No,
                                                QStringLiteral("Exclusão"));

    EXPECT_EQ(pressed, ui::Button::No);
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.records()[0].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Atenção"));
    EXPECT_EQ(dialogs.records()[1].kind, ui::DialogKind::Confirmation);
    EXPECT_EQ(dialogs.records()[1].caption, QStringLiteral("Exclusão"));
    EXPECT_EQ(dialogs.records()[1].buttons, ui::Button::Yes | ui::Button::No);
    EXPECT_EQ(dialogs.pending(), 0);
}

TEST(ScriptedDialogs, UnscriptedOrUnofferedAnswersFailLoudly)
{
    ui::ScriptedDialogs dialogs;
    EXPECT_THROW(ui::information(QStringLiteral("sem resposta")), ui::ScriptError);

    dialogs.answer(ui::Button::Yes);
    EXPECT_THROW(ui::error(QStringLiteral("só OK")), ui::ScriptError);
}

TEST(ScriptedDialogs, NestedScriptsRestoreTheOuterOne)
{
    ui::ScriptedDialogs outer;
    {
        ui::ScriptedDialogs inner;
        inner.answer(ui::Button::Ok);
        ui::information(QStringLiteral("interno"));
        EXPECT_EQ(inner.records().size(), 1u);
    }
    outer.answer(ui::Button::Ok);
    ui::information(QStringLiteral("externo"));
    ASSERT_EQ(outer.records().size(), 1u);
    EXPECT_EQ(outer.records()[0].text, QStringLiteral("externo"));
}

class GuardedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::setExceptionHandler([this](const std::exception& e) { handled << platform::messageOf(e); });
    }
    void TearDown() override { ui::setExceptionHandler({}); }

    QStringList handled;
};

TEST_F(GuardedTest, FailuresGoToTheHandlerAndSilentAbortsNowhere)
{
    ui::runGuarded([] { throw platform::Abort(); });
    ui::runGuarded([] { throw platform::Error(QStringLiteral("Registro bloqueado.")); });
    ui::runGuarded([] { throw std::runtime_error("falha"); });
    ui::runGuarded([] { throw 42; });

    EXPECT_EQ(handled, QStringList({QStringLiteral("Registro bloqueado."), QStringLiteral("falha"),
                                    QStringLiteral("Erro desconhecido.")}));
}

TEST_F(GuardedTest, AFailingHandlerIsContainedButScriptFailuresReachTheTest)
{
    ui::setExceptionHandler([](const std::exception&) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(ui::runGuarded([] { throw platform::Error(QStringLiteral("x")); }));

    EXPECT_THROW(ui::runGuarded([] { throw ui::ScriptError("script"); }), ui::ScriptError);
}

TEST(GuardedDefault, WithoutAHandlerTheErrorDialogShowsTheMessage)
{
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Ok);

    ui::runGuarded([] { throw platform::Error(QStringLiteral("Falha ao gravar.")); });

    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Falha ao gravar."));
}

class Form : public QObject
{
public:
    void B_NovoClick()
    {
        ++clicks;
        throw platform::Error(QStringLiteral("Sem permissão."));
    }
    void edtNomeChange(const QString& text) { texts << text; }

    int clicks = 0;
    QStringList texts;
};

TEST_F(GuardedTest, ConnectedHandlersRunGuardedWithTheSignalsArguments)
{
    Form form;
    QPushButton button;
    QLineEdit edit;
    ui::connectGuarded(&button, &QPushButton::clicked, &form, &Form::B_NovoClick);
    ui::connectGuarded(&edit, &QLineEdit::textChanged, &form, &Form::edtNomeChange);
    int lambdaCalls = 0;
    ui::connectGuarded(&button, &QPushButton::clicked, &form, [&](bool) {
        ++lambdaCalls;
        throw platform::Abort();
    });

    button.click();
    edit.setText(QStringLiteral("Ana"));

    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(lambdaCalls, 1);
    EXPECT_EQ(handled, QStringList(QStringLiteral("Sem permissão.")));
    EXPECT_EQ(form.texts, QStringList(QStringLiteral("Ana")));
}

TEST(ScriptedModals, StepsWorkTheShownFormAndGiveItsResult)
{
    ui::ScriptedModals modals;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("F_Teste"));
    dialog.setWindowTitle(QStringLiteral("Teste"));
    bool visibleDuringStep = false;
    modals.answer([&](QDialog& shown) {
        visibleDuringStep = shown.isVisible();
        shown.accept();
        return shown.result();
    });
    modals.answer(QDialog::Rejected);

    EXPECT_EQ(ui::showModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(visibleDuringStep);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ui::showModal(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    ASSERT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(modals.records()[0].className, QStringLiteral("QDialog"));
    EXPECT_EQ(modals.records()[0].objectName, QStringLiteral("F_Teste"));
    EXPECT_EQ(modals.records()[0].caption, QStringLiteral("Teste"));

    EXPECT_THROW(ui::showModal(dialog), ui::ScriptError);
}

TEST(GridLocalizer, LanguagesInFileOrderAndOneActiveAtATime)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("traducao.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Solta=ignorada\n[Zulu]\n; comentário\nOk = Okay\n[Alfa]\n# outro\nOk=Confirmar\nVazio=\n");
    file.close();

    ui::GridLocalizer first;
    first.loadFromFile(path);
    EXPECT_EQ(first.languages(), QStringList({QStringLiteral("Zulu"), QStringLiteral("Alfa")}));
    first.setLanguageIndex(5);
    EXPECT_EQ(first.languageIndex(), 1);
    EXPECT_EQ(first.text(QStringLiteral("Ok")), QStringLiteral("Confirmar"));
    EXPECT_EQ(first.text(QStringLiteral("Solta")), QString());

    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("Ok"), QStringLiteral("OK")), QStringLiteral("OK"));
    first.setActive(true);
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("Ok"), QStringLiteral("OK")),
              QStringLiteral("Confirmar"));
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("Vazio"), QStringLiteral("Nada")),
              QStringLiteral("Nada"));

    ui::GridLocalizer second;
    second.loadFromFile(path);
    second.setLanguageIndex(0);
    second.setActive(true);
    EXPECT_FALSE(first.active());
    EXPECT_EQ(ui::GridLocalizer::caption(QStringLiteral("Ok"), QStringLiteral("OK")), QStringLiteral("Okay"));

    EXPECT_THROW(second.loadFromFile(QDir(folder.path()).filePath(QStringLiteral("nenhum.ini"))),
                 platform::Error);
}

} // namespace

// A real message box, answered by a timer: it belongs to the window in use, opens centred on it
// and gives the focus back to the control that had it.
TEST(MessageBoxes, BelongToTheWindowInUseOpenCentredOnItAndGiveTheFocusBack)
{
    QWidget janela;
    auto* primeiro = new QLineEdit(&janela);
    auto* digitado = new QLineEdit(&janela);
    primeiro->move(10, 10);
    digitado->move(10, 50);
    janela.setGeometry(300, 200, 640, 480);
    janela.show();
    QApplication::setActiveWindow(&janela);
    digitado->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));

    QPointer<QWidget> dono;
    QPoint centro;
    QTimer::singleShot(0, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        dono = caixa->parentWidget();
        centro = caixa->frameGeometry().center();
        caixa->button(QMessageBox::Ok)->click();
    });
    // However long it takes, no test waits on a box nobody answers.
    QTimer::singleShot(5000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* caixa = qobject_cast<QMessageBox*>(w))
                caixa->reject();
    });
    // The desktop may have handed the activation elsewhere: the box still finds the window.
    QApplication::setActiveWindow(nullptr);
    ui::information(QStringLiteral("Manifesto gravado."));

    EXPECT_EQ(dono, &janela);
    EXPECT_LE((centro - janela.frameGeometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    EXPECT_TRUE(digitado->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &janela);
}
