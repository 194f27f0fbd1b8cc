/*
 * Tests how the error dialog turns a failure into what the user sees. Each test queues answers for
 * the modal windows it expects, calls Translate and then compares the text shown, the technical
 * message kept, the windows recorded and the rows left in the database. An ordinary failure opens
 * the error box with a readable text, whereas an accounting failure opens a list of pending
 * inconsistencies, or nothing when there are none. The later tests cover the box itself: copying,
 * a failure inside a failure, closing and size.
 */
#include "dialogs/U_Erro.h"
#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_queries.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The upper-case CTB_ONLINE mark is what sends this message down the accounting path; the same
// mark in lower case is shown as an ordinary error below.
const QString kFalhaContabil = QStringLiteral(
    "ORA-20100: CTB_ONLINE - Lançamento sem conta contábil\nORA-06512: at \"MERVA_FIS.PKG_CTB\", line 12");

// The order of the members matters: the database comes first, so it exists before the dialog is
// built and is destroyed after it.
class ErroTest : public ::testing::Test
{
protected:
    // Company 1 is the one addPending uses, and its name is looked for in the printed report.
    void SetUp() override
    {
        database.exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES "
                                     "(1, 'Transportes Teste Ltda')"));
    }

    void addPending(const QString& chave, const QString& descricao)
    {
        database.exec(QStringLiteral("INSERT INTO MERVA_FIS.INCONSISTENCIA_PENDENTE "
                                     "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                     "VALUES (1, :data, :chave, 'CTE', '000123', :descricao)"),
                      parametrosSql({{"data", QDate(2024, 5, 10)}, {"chave", chave}, {"descricao", descricao}}));
    }

    // The table name is joined into the SQL as it stands, so pass only fixed names.
    int rows(const QString& table)
    {
        return scalar(database, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    // Answers the error dialog, keeping what it showed.
    void expectErrorDialog()
    {
        // One queued answer serves one modal window, so call this before each Translate that
        // should open the box. The cast relies on that window being a TF_Erro.
        modals.answer([this](QDialog& dialog) {
            shownText = static_cast<TF_Erro&>(dialog).Memo1->toPlainText();
            return int(QDialog::Accepted);
        });
    }

    TestDatabase database;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
    TF_Erro erro;
    QString shownText;
};

TEST_F(ErroTest, ShowsTheDatabasesTextForTheFailureAndKeepsTheRawMessage)
{
    // Each case pairs a raw message with its text on screen. A package error loses its code and
    // the stack line below it, a duplicate key gets a sentence of its own, and a message without a
    // code passes unchanged.
    const struct
    {
        const char* name;
        QString message;
        QString shown;
    } cases[] = {
        {"erro_de_pacote",
         QStringLiteral("ORA-20001: Manifesto já encerrado.\nORA-06512: at \"MERVA_FIS.PKG_MDFE\", line 40"),
         QStringLiteral("Manifesto já encerrado.")},
        {"chave_duplicada", QStringLiteral("ORA-00001: unique constraint (MERVA_FIS.PK_MDFE) violated"),
         QStringLiteral("Já existe um registro com esta chave.")},
        {"mensagem_do_sistema", QStringLiteral("Informe o emitente do manifesto."),
         QStringLiteral("Informe o emitente do manifesto.")},
        {"marca_em_minusculas", QStringLiteral("ORA-20100: ctb_online sem período aberto"),
         QStringLiteral("ctb_online sem período aberto")},
    };
    for (const auto& c : cases) {
        expectErrorDialog();
        erro.Translate(db::DbError(c.message, QStringLiteral("BEGIN X; END;")));
        EXPECT_EQ(shownText, c.shown) << c.name;
        // Whatever is shown, the message kept for support is the raw one, code and stack line
        // included.
        EXPECT_EQ(erro.sMensagemTecnica, c.message) << c.name;
    }
    // The records add up over the loop, so there has to be exactly one window per case.
    ASSERT_EQ(modals.records().size(), std::size(cases));
    EXPECT_EQ(modals.records()[0].caption, QStringLiteral("Mensagem"));
    // Nothing may go through the plain message boxes, which are recorded apart from the modal
    // windows.
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(ErroTest, WhenTheDatabaseCannotAnswerTheRawMessageIsShown)
{
    // Under another name the database cannot answer, which stands in for a lost connection. The
    // last line puts the name back before the fixture is torn down.
    database.database().setDatabaseName(QStringLiteral("Conexao_Perdida"));
    const QString message = QStringLiteral("ORA-03113: end-of-file on communication channel");
    expectErrorDialog();
    erro.Translate(platform::Error(message));
    EXPECT_EQ(shownText, message);
    EXPECT_EQ(erro.sMensagemTecnica, message);

    // An accounting failure that cannot be recorded is shown as it came.
    expectErrorDialog();
    erro.Translate(platform::Error(kFalhaContabil));
    EXPECT_EQ(shownText, kFalhaContabil);
    EXPECT_EQ(erro.sMensagemTecnica, kFalhaContabil);
    database.database().setDatabaseName(QStringLiteral("Data_Base"));
}

TEST_F(ErroTest, AnAccountingFailureListsTheInconsistenciesThenClearsThemWithoutTheErrorDialog)
{
    // Eight sentences of 48 characters and an ending of 17 make 401, well over the 250 that the
    // grid shows, so the grid and the report can be told apart.
    const QString longa = QStringLiteral("Conta contábil não encontrada para o histórico. ").repeated(8) +
                          QStringLiteral("Fim da descrição.");
    addPending(QStringLiteral("CTE-1"), QStringLiteral("Centro de custo inválido"));
    addPending(QStringLiteral("CTE-2"), longa);
    // Must exist before Translate, because the printing happens inside the answer, while the list
    // is open.
    report::PrintCapture printed;
    modals.answer([&](QDialog& dialog) {
        auto& lista = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(dialog);
        EXPECT_EQ(lista.cxGrid1->model()->rowCount(), 2);
        EXPECT_EQ(lista.cxGrid1->model()->headerData(5, Qt::Horizontal).toString(),
                  QStringLiteral("Descrição"));
        // Row 1 is the long description, cut to 250 characters in the grid; the report is checked
        // for the whole text further down.
        EXPECT_EQ(lista.cxGrid1->model()->index(1, 5).data().toString().size(), 250);
        EXPECT_EQ(lista.cxGrid1Total->text(), QStringLiteral("Total:2"));
        // Printing has to happen here, since the rows are deleted once the list closes.
        lista.B_Imprime->click();
        return int(QDialog::Accepted);
    });

    erro.Translate(db::DbError(kFalhaContabil));

    // The list is the only window: the error box must not follow it.
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records()[0].className, QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(modals.records()[0].caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(rows(QStringLiteral("MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
    EXPECT_EQ(rows(QStringLiteral("MERVA_FIS.INCONSISTENCIA_PENDENTE")), 0);

    ASSERT_EQ(printed.documents().size(), 1u);
    QStringList texts;
    // The texts of all pages are gathered, so the checks do not depend on where a page breaks.
    for (int i = 0; i < printed.documents()[0].pageCount(); ++i)
        texts << printed.documents()[0].page(i).texts();
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The company's name is expected in capitals although it is stored in mixed case, and the
    // period runs from today to today, while the entry keeps its own date, 10/05/2024.
    for (const QString& expected :
         {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("Empresa:"),
          QStringLiteral("TRANSPORTES TESTE LTDA"), QStringLiteral("Período:"),
          hoje + QStringLiteral(" a ") + hoje, QStringLiteral("Espécie"), QStringLiteral("10/05/2024"), longa,
          QStringLiteral("Merva - Sistemas Corporativos - RB"), QStringLiteral("Emissão: ") + hoje,
          QStringLiteral("Pag.: 1")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
}

TEST_F(ErroTest, AnAccountingFailureWithoutInconsistenciesShowsNothing)
{
    // No answer is queued because no window should open: with nothing pending there is nothing to
    // list.
    erro.Translate(db::DbError(kFalhaContabil));
    EXPECT_TRUE(modals.records().empty());
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(ErroTest, TheInconsistenciesAreClearedAlsoWhenTheListFails)
{
    addPending(QStringLiteral("CTE-1"), QStringLiteral("Centro de custo inválido"));
    // The answers are used in order: this one fails inside the list, the next serves the error
    // box. The return type is spelled out because a body that only throws would be deduced as
    // void.
    modals.answer([](QDialog&) -> int { throw platform::Error(QStringLiteral("Falha na lista")); });
    expectErrorDialog();

    erro.Translate(db::DbError(kFalhaContabil));

    // The cleanup must also run when the list throws; otherwise these rows would turn up again at
    // the next accounting failure.
    EXPECT_EQ(rows(QStringLiteral("MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
    EXPECT_EQ(rows(QStringLiteral("MERVA_FIS.INCONSISTENCIA_PENDENTE")), 0);
    EXPECT_EQ(shownText, kFalhaContabil) << "the original failure is not lost";
}

TEST_F(ErroTest, CopyPutsTheShownTextThenTheTechnicalMessageOnTheClipboard)
{
    // The copy action is triggered while the box is open, when both the shown text and the
    // technical message are in place.
    modals.answer([this](QDialog& dialog) {
        erro.Copiarinformaestcnicas1->trigger();
        return dialog.result();
    });
    erro.Translate(db::DbError(QStringLiteral("ORA-20001: Veículo inativo.\nORA-06512: at line 1")));

    // The first part holds just the text the user saw, the second the raw message with its code
    // and stack line.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("****** Mensagem Exibida ******\nVeículo inativo.\n\n****** Mensagem Técnica ******\n"
                       "ORA-20001: Veículo inativo.\nORA-06512: at line 1\n"));
}

TEST_F(ErroTest, AFailureWhileTheDialogIsOpenGetsADialogOfItsOwn)
{
    QString segunda;
    // This answer runs while the first box is open, and the Translate inside it uses up the second
    // answer before this one returns.
    modals.answer([this](QDialog&) {
        erro.Translate(platform::Error(QStringLiteral("Segunda falha")));
        // Checked after the inner box has closed: the outer one must still hold its own text and
        // technical message.
        EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("Primeira falha"));
        EXPECT_EQ(erro.sMensagemTecnica, QStringLiteral("Primeira falha"));
        return int(QDialog::Accepted);
    });
    modals.answer([&](QDialog& dialog) {
        // The second failure needs another dialog object, as reusing the open one would overwrite
        // the first message.
        EXPECT_NE(&dialog, &erro);
        segunda = static_cast<TF_Erro&>(dialog).Memo1->toPlainText();
        return int(QDialog::Accepted);
    });

    erro.Translate(platform::Error(QStringLiteral("Primeira falha")));

    EXPECT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(segunda, QStringLiteral("Segunda falha"));
}

TEST_F(ErroTest, EnterInTheMessageAndTheOkButtonCloseTheDialog)
{
    modals.answer([this](QDialog& dialog) {
        erro.Memo1->setFocus();
        // The key goes to the message field, not to the dialog, so the field has to pass Enter on
        // as a close instead of keeping it.
        QTest::keyClick(erro.Memo1, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    });
    modals.answer([this](QDialog& dialog) {
        erro.SpeedButton1->click();
        return dialog.result();
    });
    // Both calls use the same dialog object, so it must be able to open again after closing.
    erro.Translate(platform::Error(QStringLiteral("Primeira")));
    erro.Translate(platform::Error(QStringLiteral("Segunda")));
    ASSERT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(erro.result(), int(QDialog::Accepted));
}

// The box of a failure is shaped as every other message box: a framed window with its caption,
// no empty area below a short text, a long text wholly shown or scrolled, a raised "OK".
TEST_F(ErroTest, TheBoxFitsItsTextAsEveryOtherMessageBox)
{
    // The 40 letters become 40 words of 6 characters, which with the 29 in front make a text of
    // 269.
    const QString longo = QStringLiteral("Falha ao gravar o manifesto: ") + QString(40, QLatin1Char('x')).replace(
                                                                                QLatin1String("x"), QLatin1String("campo "));
    for (const QString& texto : {QStringLiteral("'31/02/2026' não é uma data válida."), longo}) {
        SCOPED_TRACE(texto.toStdString());
        modals.answer([&](QDialog& dialog) {
            // Shown first so that the layout has run and the sizes measured below are the real
            // ones.
            dialog.show();
            EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mensagem"));
            EXPECT_FALSE(erro.SpeedButton1->autoRaise());
            // The "OK" looks as the other boxes' do: with the style's picture when it gives one.
            EXPECT_EQ(erro.SpeedButton1->icon().isNull(),
                      !dialog.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &dialog));
            EXPECT_LE(erro.Memo1->width(), 520 + 1);
            // A maximum of 0 means there is nothing to scroll, so the whole text is visible, even
            // the long one.
            EXPECT_EQ(erro.Memo1->verticalScrollBar()->maximum(), 0);
            // The long text has to wrap over more than two lines, while the short one must not
            // leave the box tall and empty.
            if (texto == longo)
                EXPECT_GT(erro.Memo1->height(), erro.Memo1->fontMetrics().height() * 2);
            else
                EXPECT_LT(dialog.height(), 160);
            // Nothing of the text outside the window.
            EXPECT_LE(erro.Memo1->mapTo(&dialog, QPoint(erro.Memo1->width(), erro.Memo1->height())).x(), dialog.width());
            // The field is at least as wide as its text on one line, up to 500 pixels: a text of
            // 300 needs 300, and one of 1500 is content with 500 and wraps.
            EXPECT_GE(erro.Memo1->width(), std::min(erro.Memo1->fontMetrics().horizontalAdvance(texto), 500));
            return int(QDialog::Accepted);
        });
        erro.Translate(platform::Error(texto));
    }
}

} // namespace
