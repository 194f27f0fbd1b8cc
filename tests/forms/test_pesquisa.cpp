/*
 * Runs three search dialogs that show a query in a grid, narrow it by a search word and return a
 * column of the chosen row. Tests queue a callback with modals.answer before calling Open; the
 * callback then acts as the user inside the dialog, and its return value stands for the dialog's
 * result. Two of the dialogs receive the SQL text and numbers for the result column, search column
 * and operator, while the third runs a query the caller has prepared with a :WordSearch parameter.
 * Rows are inspected inside the callback, while the query is still open.
 */
#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Column numbers passed to Open count from 1 in this list: 1 returns the ID_ENTIDADE, 2 the NOME.
const QString kEntidades = QStringLiteral("SELECT ID_ENTIDADE, NOME FROM MERVA_VEN.ENTIDADE");

class PesquisaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ids follow the list from 1, João da Silva, to 8, Rua 150 Transportes, and the expected
        // id lists below rely on it. Two names hold Transportes, two begin with Loja, and others
        // carry accents, an apostrophe, a percent sign or an underscore, so adding or moving a
        // name changes the expected results.
        const QStringList nomes{QStringLiteral("João da Silva"),  QStringLiteral("JOSÉ D'ÁVILA"),
                                QStringLiteral("Ana Conceição"),  QStringLiteral("ÁGUA BOA TRANSPORTES"),
                                QStringLiteral("Posto 50% Ltda"), QStringLiteral("Loja_Central"),
                                QStringLiteral("Lojas Centrais"), QStringLiteral("Rua 150 Transportes")};
        for (int i = 0; i < nomes.size(); ++i) {
            db::Params p;
            p.add(QStringLiteral("id")).setValue(i + 1);
            p.add(QStringLiteral("nome")).setValue(nomes[i]);
            database.exec(
                QStringLiteral(
                    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (:id, :nome, 1)"),
                p);
        }
    }

    static QList<int> ids(db::Query& query)
    {
        QList<int> result;
        for (int row = 0; row < query.recordCount(); ++row)
            result << query.rowValueAt(row, query.fieldByName(QStringLiteral("ID_ENTIDADE")).index()).toInt();
        return result;
    }

    static QStringList names(db::Query& query)
    {
        QStringList result;
        for (int row = 0; row < query.recordCount(); ++row)
            result << query.rowValueAt(row, query.fieldByName(QStringLiteral("NOME")).index()).toString();
        return result;
    }

    TestDatabase database;
    ui::ScriptedDialogs dialogs;
    // Each queued answer serves one modal run, in the order queued, so a test that calls Open
    // twice queues two.
    ui::ScriptedModals modals;
};

// One search to run on the dialog. column and op must equal entries of the two combo boxes,
// caseMode is the object name of a radio button, and found lists ids in the order the query gives
// them.
struct SearchCase
{
    const char* name;
    const char* column;
    const char* op;
    const char* caseMode; // RadioMaiuscula, RadioMinuscula, RadioIdentico
    QString word;
    QList<int> found;
};

TEST_F(PesquisaTest, EachOperatorAndCaseModeFindsTheRowsWithTheWordBoundAsTyped)
{
    // The word is trimmed and bound as a value, so the apostrophe in d'á needs no escaping, but %
    // and _ keep their LIKE meaning. Thus 50% finds id 5 and also id 8, whose 150 contains 50, and
    // loja_ finds both Loja_Central and Lojas Centrais. Comparisons follow binary order, where Á
    // sorts after Z: that is why ÁGUA BOA is greater than ROSA and not less than B.
    const SearchCase cases[] = {
        {"contendo_maiusculas", "NOME", "Contendo", "RadioMaiuscula", QStringLiteral("joão"), {1}},
        {"contendo_minusculas", "NOME", "Contendo", "RadioMinuscula", QStringLiteral("ÁVILA"), {2}},
        {"contendo_identico", "NOME", "Contendo", "RadioIdentico", QStringLiteral("ção"), {3}},
        {"identico_respeita_caixa", "NOME", "Contendo", "RadioIdentico", QStringLiteral("ÇÃO"), {}},
        {"apostrofo", "NOME", "Contendo", "RadioMaiuscula", QStringLiteral("d'á"), {2}},
        {"iniciado", "NOME", "Iniciado", "RadioMaiuscula", QStringLiteral(" água "), {4}},
        {"finalizado", "NOME", "Finalizado", "RadioMinuscula", QStringLiteral("SILVA"), {1}},
        {"percentual_curinga", "NOME", "Contendo", "RadioMaiuscula", QStringLiteral("50%"), {5, 8}},
        {"sublinhado_curinga", "NOME", "Iniciado", "RadioMaiuscula", QStringLiteral("loja_"), {6, 7}},
        {"igual", "NOME", "=", "RadioIdentico", QStringLiteral("Ana Conceição"), {3}},
        {"menor", "NOME", "<", "RadioMaiuscula", QStringLiteral("b"), {3}},
        {"menor_igual", "NOME", "<=", "RadioMaiuscula", QStringLiteral("ana conceição"), {3}},
        {"maior", "NOME", ">", "RadioMaiuscula", QStringLiteral("rosa"), {4, 8}},
        {"maior_igual", "NOME", ">=", "RadioMaiuscula", QStringLiteral("rua 150 transportes"), {4, 8}},
        {"diferente", "NOME", "<>", "RadioIdentico", QStringLiteral("Ana Conceição"), {1, 2, 4, 5, 6, 7, 8}},
        {"numero_como_texto", "ID_ENTIDADE", "=", "RadioIdentico", QStringLiteral("2"), {2}},
    };
    TF_PesquisaGlobal2 dialog;
    // The same dialog serves every case, so a condition left from one search would spoil the
    // results of the next.
    for (const SearchCase& c : cases) {
        // No row has the id -1; if the callback never ran, even the case that expects no rows
        // would fail.
        QList<int> found{-1};
        modals.answer([&](QDialog&) {
            dialog.Word_Search->setText(c.word);
            dialog.ComboBox1->setCurrentText(QLatin1String(c.column));
            dialog.ComboBox2->setCurrentText(QLatin1String(c.op));
            dialog.findChild<QRadioButton*>(QLatin1String(c.caseMode))->setChecked(true);
            dialog.B_Pesquisa->click();
            found = ids(*dialog.Query);
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(dialog.Open(kEntidades, 1, 2, 1, pgWordSearch).isNull()) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(PesquisaTest, OneRowFoundByTheCurrentDialogIsChosenAtOnce)
{
    TF_PesquisaGlobal5 dialog;
    modals.answer([&](QDialog& shown) {
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("NOME"));
        EXPECT_EQ(dialog.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(shown.focusWidget(), dialog.Word_Search);
        dialog.Word_Search->setText(QStringLiteral("conceição"));
        // Enter in the word box starts the search, and a single hit accepts the dialog without a
        // second key.
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
        EXPECT_FALSE(shown.isVisible());
        return shown.result();
    });

    EXPECT_EQ(dialog.Open(kEntidades, 1, 2, 3, pgWordSearch), QVariant(3.0));
    EXPECT_FALSE(dialog.Query->active()) << "no rows stay open between uses";
}

TEST_F(PesquisaTest, SeveralRowsFoundStayOnTheFirstAndEnterInTheGridChoosesIt)
{
    TF_PesquisaGlobal5 dialog;
    modals.answer([&](QDialog& shown) {
        dialog.Word_Search->setText(QStringLiteral("transportes"));
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ids(*dialog.Query), QList<int>({4, 8}));
        EXPECT_EQ(dialog.Query->recNo(), 0);
        dialog.DBGrid1->setFocus();
        // This Enter accepts the current row instead of searching, because the focus is in the
        // grid; the result column is 2, so the name comes back and not the id.
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
        return shown.result();
    });

    EXPECT_EQ(dialog.Open(kEntidades, 2, 2, 3, pgWordSearch),
              QVariant(QStringLiteral("ÁGUA BOA TRANSPORTES")));
}

TEST_F(PesquisaTest, CancelAndEscReturnNull)
{
    TF_PesquisaGlobal5 dialog;
    modals.answer([&](QDialog& shown) {
        dialog.B_Cancela->click();
        return shown.result();
    });
    modals.answer([&](QDialog& shown) {
        dialog.DBGrid1->setFocus();
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Escape);
        EXPECT_FALSE(shown.isVisible());
        return shown.result();
    });

    EXPECT_TRUE(dialog.Open(kEntidades, 1, 2, 1, pgWordSearch).isNull());
    EXPECT_TRUE(dialog.Open(kEntidades, 1, 2, 1, pgSingle).isNull());
}

TEST_F(PesquisaTest, TheSameOperatorNumberMeansIniciadoInOneDialogAndContendoInTheOther)
{
    TF_PesquisaGlobal5 atual;
    TF_PesquisaGlobal2 antigo;
    QString operador5, operador2;
    modals.answer([&](QDialog&) {
        operador5 = atual.ComboBox2->currentText();
        return int(QDialog::Rejected);
    });
    modals.answer([&](QDialog&) {
        operador2 = antigo.ComboBox2->currentText();
        return int(QDialog::Rejected);
    });
    // Both calls pass operator 1, which each dialog resolves against its own list. Swapping one
    // dialog for the other in a caller therefore means changing the number too: Contendo is 1 in
    // TF_PesquisaGlobal2 but 3 in TF_PesquisaGlobal5.
    atual.Open(kEntidades, 1, 2, 1, pgWordSearch);
    antigo.Open(kEntidades, 1, 2, 1, pgWordSearch);
    EXPECT_EQ(operador5, QStringLiteral("Iniciado"));
    EXPECT_EQ(operador2, QStringLiteral("Contendo"));
}

TEST_F(PesquisaTest, RowidIsHiddenAndLeftOutOfTheColumnsOnlyByTheCurrentDialog)
{
    const QString sql = QStringLiteral("SELECT ROWID, ID_ENTIDADE, NOME FROM MERVA_VEN.ENTIDADE");
    TF_PesquisaGlobal5 atual;
    TF_PesquisaGlobal2 antigo;
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(atual.DBGrid1->isColumnHidden(0));
        EXPECT_FALSE(atual.DBGrid1->isColumnHidden(1));
        EXPECT_EQ(atual.ComboBox1->count(), 2);
        // Field number 3 still counts ROWID, so it means NOME even though the list offers only two
        // columns.
        EXPECT_EQ(atual.ComboBox1->currentText(), QStringLiteral("NOME"));
        // Hidden again after the query reopens.
        atual.DBGrid1TitleClick(QStringLiteral("NOME"));
        EXPECT_TRUE(atual.DBGrid1->isColumnHidden(0));
        return int(QDialog::Rejected);
    });
    modals.answer([&](QDialog&) {
        EXPECT_FALSE(antigo.DBGrid1->isColumnHidden(0));
        EXPECT_EQ(antigo.ComboBox1->findText(QStringLiteral("ROWID")), 0);
        return int(QDialog::Rejected);
    });
    atual.Open(sql, 2, 3, 1, pgWordSearch);
    antigo.Open(sql, 2, 3, 1, pgWordSearch);
}

TEST_F(PesquisaTest, ASecondSearchReplacesTheFirstAndTitleClicksKeepTheSearch)
{
    TF_PesquisaGlobal2 dialog;
    modals.answer([&](QDialog&) {
        dialog.Word_Search->setText(QStringLiteral("lojas"));
        dialog.B_Pesquisa->click();
        dialog.Word_Search->setText(QStringLiteral("transportes"));
        dialog.Word_Search->setFocus();
        QTest::keyClick(dialog.Word_Search, Qt::Key_F3);
        EXPECT_EQ(ids(*dialog.Query), QList<int>({4, 8}));
        // Replacing the word must remove the earlier condition; a second WHERE line would break
        // the statement.
        EXPECT_EQ(dialog.Query->sql().filter(QRegularExpression(QStringLiteral("^WHERE "))).size(), 1);

        dialog.DBGrid1TitleClick(QStringLiteral("NOME"));
        EXPECT_EQ(ids(*dialog.Query), QList<int>({8, 4}));
        dialog.DBGrid1TitleClick(QStringLiteral("ID_ENTIDADE"));
        EXPECT_EQ(ids(*dialog.Query), QList<int>({4, 8}));
        EXPECT_EQ(dialog.Query->sql().filter(QStringLiteral("ORDER BY")).size(), 2); // marker + one ordering
        return int(QDialog::Rejected);
    });
    dialog.Open(kEntidades, 1, 2, 1, pgWordSearch);
}

TEST_F(PesquisaTest, OrderFieldOrdersTheRowsFromTheStart)
{
    TF_PesquisaGlobal5 dialog;
    QStringList shown;
    modals.answer([&](QDialog&) {
        shown = names(*dialog.Query);
        return int(QDialog::Rejected);
    });
    dialog.Open(kEntidades, 1, 2, 1, pgSingle, QStringLiteral(" NOME "));
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown.first(), QStringLiteral("Ana Conceição"));
    EXPECT_EQ(shown.last(), QStringLiteral("ÁGUA BOA TRANSPORTES")); // binary order, as on the ERP
}

TEST_F(PesquisaTest, WithoutTheSearchPanelF3DoesNothing)
{
    TF_PesquisaGlobal5 dialog;
    modals.answer([&](QDialog& shown) {
        EXPECT_FALSE(dialog.Panel1->isVisible());
        EXPECT_FALSE(dialog.toolButtonVisible(dialog.B_Localiza));
        EXPECT_FALSE(dialog.Pesquisar1->isEnabled());
        dialog.DBGrid1->setFocus();
        QTest::keyClick(dialog.DBGrid1, Qt::Key_F3);
        EXPECT_EQ(dialog.Query->recordCount(), 8);
        return shown.result();
    });
    dialog.Open(kEntidades, 1, 2, 1, pgSingle);
}

TEST_F(PesquisaTest, LocalizarIsEnabledOnlyWithASearchWord)
{
    TF_PesquisaGlobal5 dialog;
    dialog.Word_Search->clear();
    EXPECT_FALSE(dialog.B_Localiza->isEnabled());
    dialog.Word_Search->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog.B_Localiza->isEnabled());

    // A use without the search panel hides the button; the next use shows it by the word again.
    dialog.Word_Search->clear();
    // Starts as true so that the test fails if the second callback never runs.
    bool habilitado = true;
    modals.answer(int(QDialog::Rejected));
    modals.answer([&](QDialog&) {
        habilitado = dialog.B_Localiza->isEnabled();
        return int(QDialog::Rejected);
    });
    dialog.Open(kEntidades, 1, 2, 1, pgSingle);
    dialog.Open(kEntidades, 1, 2, 1, pgWordSearch);
    EXPECT_FALSE(habilitado);
}

TEST_F(PesquisaTest, AFailingSqlTextRaisesTheDatabasesErrorToTheCaller)
{
    TF_PesquisaGlobal5 dialog;
    // The query is opened before the dialog is shown, so a bad statement reaches the caller as
    // DbError with no modal run and leaves the query closed.
    EXPECT_THROW(dialog.Open(QStringLiteral("SELECT NADA FROM MERVA_VEN.NAO_EXISTE"), 1, 1, 1, pgSingle),
                 db::DbError);
    EXPECT_TRUE(modals.records().empty());
    EXPECT_FALSE(dialog.Query->active());
}

// Prepares the dialog that takes its settings as members: the caller's own SQL with :WordSearch,
// the result column and the search flag. They must be set before Open, which is called here
// without arguments.
class PesquisaAntigaTest : public PesquisaTest
{
protected:
    void SetUp() override
    {
        PesquisaTest::SetUp();
        dialog.Query->setSqlText(kEntidades + QStringLiteral(" WHERE UPPER(NOME) LIKE :WordSearch"));
        dialog.ResultField = 1;
        dialog.WordSearch = true;
    }
    // Belongs to the derived class, so it is destroyed before the database of the base class,
    // which its query uses.
    TF_PesquisaGlobal dialog;
};

TEST_F(PesquisaAntigaTest, TheSearchWordFillsTheCallersParameterAndOpenGivesTheWholeRow)
{
    modals.answer([&](QDialog& shown) {
        EXPECT_TRUE(dialog.Word_Search->text().isEmpty());
        EXPECT_EQ(dialog.Query->recordCount(), 8) << "an empty word matches every row";
        dialog.Word_Search->setText(QStringLiteral("silva"));
        // The statement compares UPPER(NOME), so the word must reach the parameter in upper case
        // for silva to match.
        dialog.RadioButton3->setChecked(true);
        dialog.B_Pesquisa->click();
        EXPECT_EQ(ids(*dialog.Query), QList<int>({1}));
        dialog.RadioButton2->setChecked(true);
        dialog.Word_Search->setText(QStringLiteral(" jos "));
        dialog.Word_Search->setFocus();
        // The word is trimmed as well; with its spaces kept, jos would not match the start of JOSÉ
        // D'ÁVILA.
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
        EXPECT_EQ(ids(*dialog.Query), QList<int>({2}));
        dialog.B_OK->click();
        return shown.result();
    });

    EXPECT_EQ(dialog.Open(), QVariant(2.0));
    // The whole row is kept after the query closes. GetResults counts from 1, and 3, past the last
    // of the two columns, gives null instead of failing.
    EXPECT_EQ(dialog.GetResults(2), QVariant(QStringLiteral("JOSÉ D'ÁVILA")));
    EXPECT_TRUE(dialog.GetResults(3).isNull());
    EXPECT_FALSE(dialog.Query->active());
}

TEST_F(PesquisaAntigaTest, ClickingTheSameTitleOrdersAscendingThenDescending)
{
    modals.answer([&](QDialog&) {
        dialog.DBGrid1TitleClick(QStringLiteral("NOME"));
        // The trailing comment in the SQL records the direction just applied; a second click on
        // the same title must replace both it and the ordering.
        EXPECT_TRUE(
            dialog.Query->sqlText().endsWith(QStringLiteral(" order by \"NOME\" ASC /* ORDER ASC */")));
        EXPECT_EQ(names(*dialog.Query).first(), QStringLiteral("Ana Conceição"));
        dialog.DBGrid1TitleClick(QStringLiteral("NOME"));
        EXPECT_TRUE(
            dialog.Query->sqlText().endsWith(QStringLiteral(" order by \"NOME\" DESC /* ORDER DESC */")));
        EXPECT_EQ(names(*dialog.Query).first(), QStringLiteral("ÁGUA BOA TRANSPORTES"));
        EXPECT_EQ(dialog.Query->recordCount(), 8) << "the parameter survives the sort";
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(dialog.Open().isNull());
}

TEST_F(PesquisaAntigaTest, ASortTheDatabaseRejectsRestoresTheText)
{
    // "where" inside a literal misleads the sort: the statement it builds is not valid.
    const QString sql = QStringLiteral("SELECT ID_ENTIDADE, NOME, 'somewhere' LOCAL FROM MERVA_VEN.ENTIDADE "
                                       "WHERE UPPER(NOME) LIKE :WordSearch");
    dialog.Query->setSqlText(sql);
    // Queued beforehand because the failed sort shows an error box while the search dialog is
    // still open.
    dialogs.answer(ui::Button::Ok);
    modals.answer([&](QDialog&) {
        dialog.DBGrid1TitleClick(QStringLiteral("NOME"));
        return int(QDialog::Rejected);
    });

    // The click's failure is handled by the wrapper every handler runs in.
    ui::runGuarded([&] { dialog.Open(); });
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Error);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Erro no filtro!"));
    // The text must be exactly the caller's, with no piece of the rejected ordering left in it.
    EXPECT_EQ(dialog.Query->sqlText(), sql);
}

} // namespace
