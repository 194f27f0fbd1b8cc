/*
 * Exercises the list screen base TF_EntryGrid5 through a derived screen over the table of
 * entities. A test sets rights and rows in the database, shows the screen, and then acts through
 * buttons, shortcuts or title clicks; the derived handlers count their calls and change the table
 * as a record editor would. Rights and rows have to be in place before the screen is shown if they
 * are to decide its first button states. Filter and preview windows are answered by callbacks
 * queued beforehand. The printing test also reads the finished PDF back when the external tools
 * are installed.
 */
#include "forms/C_EntryGrid5.h"
#include "forms/C_FiltroGlobal2.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QAction>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A list screen as the module's screens derive it: the entities, in a grid that the title
// clicks sort and "&Imprime" lists; new appends a row as a record editor would.
class TelaEntidades : public TF_EntryGrid5
{
public:
    // The flag alterna picks the title click handler: one alternates between ascending and
    // descending, the other always orders by the column alone.
    explicit TelaEntidades(bool alterna) : grdEntidades(new ui::DBGrid(clientArea()))
    {
        setWindowTitle(QStringLiteral("Entidades"));
        // Kept as separate lines because sorting works line by line. A sort leaves the first three
        // as they are and writes the marker comments and the order after them.
        MainTable->setSql({QStringLiteral("SELECT * FROM ("),
                           QStringLiteral("  SELECT ID_ENTIDADE, NOME, CIDADE FROM MERVA_VEN.ENTIDADE"),
                           QStringLiteral(")"), QStringLiteral("/* Clausula ORDER BY */"),
                           QStringLiteral("ORDER BY \"ID_ENTIDADE\"")});
        grdEntidades->setObjectName(QStringLiteral("grdEntidades"));
        grdEntidades->setDataSource(DS_MainTable);
        auto* layout = new QVBoxLayout(clientArea());
        layout->addWidget(grdEntidades);
        // Hands the grid to the base, which knows nothing of the member declared here.
        Grid = grdEntidades;
        // A sort can throw when the database refuses it, and an exception must not pass through
        // Qt's signal delivery. With the guarded connection the test of a refused sort sees an
        // error dialog instead.
        ui::connectGuarded(grdEntidades, &ui::DBGrid::titleClick, this,
                           [this, alterna](int coluna, const QString&) {
                               if (alterna)
                                   CliqueTituloCxGrid(*grdEntidades, coluna);
                               else
                                   CliqueTitulo(*grdEntidades, coluna);
                           });
    }

    // Replaces the base handler and opens no editor. Posting the row is what should make the
    // screen set its buttons again. The fixed ID serves one new row per test.
    void B_NovoClick() override
    {
        ++novos;
        MainTable->append();
        MainTable->fieldByName(QStringLiteral("ID_ENTIDADE")).setAsInteger(99);
        MainTable->fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("Nova"));
        MainTable->post();
    }
    void B_AlteraClick() override { ++alteracoes; }
    // Removes the current row directly, without a question, so the tests need no dialog answer for
    // it.
    void B_ExcluiClick() override
    {
        ++exclusoes;
        MainTable->remove();
    }
    // Counts first and then lets the base close the screen, which the shortcut test checks through
    // isVisible().
    void B_SairClick() override
    {
        ++saidas;
        TF_EntryGrid5::B_SairClick();
    }

    ui::DBGrid* grdEntidades;
    int novos = 0;
    int alteracoes = 0;
    int exclusoes = 0;
    int saidas = 0;
};

// The enabled states of the four actions, held by value so that buttons and menu items can be
// compared with the same expectation. The order is new, alter, delete, print, as in the braced
// lists of the tests.
struct Botoes
{
    bool novo, altera, exclui, imprime;
    bool operator==(const Botoes&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Botoes. Without it a failure would print raw bytes.
void PrintTo(const Botoes& b, std::ostream* os)
{
    *os << "novo " << b.novo << " altera " << b.altera << " exclui " << b.exclui << " imprime " << b.imprime;
}

Botoes botoes(const TF_EntryGrid5& tela)
{
    return {tela.B_Novo->isEnabled(), tela.B_Altera->isEnabled(), tela.B_Exclui->isEnabled(),
            tela.B_Print->isEnabled()};
}
// The same four states read from the menu actions. They are checked apart from the buttons because
// the shortcuts belong to the actions.
Botoes itens(const TF_EntryGrid5& tela)
{
    return {tela.Novo1->isEnabled(), tela.Altera1->isEnabled(), tela.Exclui1->isEnabled(),
            tela.Imprime1->isEnabled()};
}

// Chooses an entry as a user would. findText gives -1 for an unknown text, which stops the helper
// before the selection is cleared.
void escolhe(QComboBox* combo, const QString& texto)
{
    const int indice = combo->findText(texto);
    ASSERT_GE(indice, 0) << texto.toStdString();
    combo->setCurrentIndex(indice);
    // Qt emits activated() for a choice by the user and not for setCurrentIndex, so it is sent by
    // hand for whatever listens to it.
    Q_EMIT combo->activated(indice);
}

class EntryGridTest : public ::testing::Test
{
protected:
    // Numbers the rows from 1 in the order given, so the list order by ID is the order of the
    // names. A second call without clearing the table would repeat the IDs.
    void addEntidades(const QStringList& nomes)
    {
        for (int i = 0; i < nomes.size(); ++i) {
            db::Params p;
            p.add(QStringLiteral("id")).setValue(i + 1);
            p.add(QStringLiteral("nome")).setValue(nomes[i]);
            p.add(QStringLiteral("cidade")).setValue(QStringLiteral("Cidade %1").arg(i + 1));
            database.exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CIDADE, ATIVA) "
                                         "VALUES (:id, :nome, :cidade, 1)"),
                          p);
        }
    }

    // Clears the table first, so that exactly one row of rights applies. An empty QVariant is
    // stored as null, which the rights test uses for a right that was never set.
    void setDireitos(const QVariant& insert, const QVariant& update, const QVariant& remove)
    {
        database.exec(QStringLiteral("DELETE FROM MERVA.PERMISSAO_TELA"));
        db::Params p;
        p.add(QStringLiteral("i")).setValue(insert);
        p.add(QStringLiteral("u")).setValue(update);
        p.add(QStringLiteral("d")).setValue(remove);
        database.exec(QStringLiteral("INSERT INTO MERVA.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, "
                                     "NO_DELETE) VALUES ('MERVA', NULL, :i, :u, :d)"),
                      p);
    }

    // Returns a screen that is already on show, so its first button states are set. The wait uses
    // EXPECT_TRUE because a fatal check cannot return from a function with a result.
    static std::unique_ptr<TelaEntidades> mostra(bool alterna = true)
    {
        auto tela = std::make_unique<TelaEntidades>(alterna);
        tela->show();
        tela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        return tela;
    }

    // Reads the rows by position and leaves the current record alone, so checking the order has no
    // effect on the screen.
    static QStringList nomes(db::DataSet& data)
    {
        QStringList result;
        const int coluna = data.fieldByName(QStringLiteral("NOME")).index();
        for (int row = 0; row < data.recordCount(); ++row)
            result << data.rowValueAt(row, coluna).toString();
        return result;
    }

    // Sends a real mouse click to the header's viewport, which is the widget that receives mouse
    // events. The middle of the section is used because a press near its edge would start resizing
    // the column.
    static void clicaTitulo(ui::DBGrid& grid, int coluna)
    {
        QHeaderView* titulos = grid.horizontalHeader();
        const QPoint centro(titulos->sectionViewportPosition(coluna) + titulos->sectionSize(coluna) / 2,
                            titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, centro);
    }

    TestDatabase database;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
};

// Each case shows a new screen over its own rights and rows. Buttons and menu items must agree in
// all of them.
TEST_F(EntryGridTest, ButtonsAndMenuItemsFollowTheRightsAndTheRows)
{
    struct Caso
    {
        const char* nome;
        QVariant noInsert, noUpdate, noDelete;
        bool comLinhas;
        Botoes esperado;
    };
    // Rights and rows combine. An empty list turns off alter, delete and print whatever the rights
    // are. A missing update right does not turn off alter, as the record can still be looked at.
    // Null and 2 both allow: the value that forbids is 1.
    const Caso casos[] = {
        {"tudo_permitido", QVariant(), QVariant(), QVariant(), true, {true, true, true, true}},
        {"lista_vazia", 0, 0, 0, false, {true, false, false, false}},
        {"sem_inclusao", 1, 0, 0, true, {false, true, true, true}},
        {"sem_alteracao_altera_mesmo_assim", 0, 1, 0, true, {true, true, true, true}},
        {"sem_exclusao", 0, 0, 1, true, {true, true, false, true}},
        {"nada_permitido_lista_vazia", 1, 1, 1, false, {false, false, false, false}},
        {"nada_permitido", 1, 1, 1, true, {false, true, false, true}},
        {"so_1_proibe", 2, 0, 2, true, {true, true, true, true}},
    };
    for (const Caso& caso : casos) {
        database.exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE"));
        if (caso.comLinhas)
            addEntidades({QStringLiteral("Ana")});
        // Rights are written before the screen is created, so the first showing already works with
        // them.
        setDireitos(caso.noInsert, caso.noUpdate, caso.noDelete);
        const auto tela = mostra();
        EXPECT_EQ(botoes(*tela), caso.esperado) << caso.nome;
        EXPECT_EQ(itens(*tela), caso.esperado) << caso.nome;
    }
    EXPECT_TRUE(dialogs.records().empty());
}

// The screen is not told of the change by the handlers: posting or removing a row in its table has
// to be enough to set buttons and menu items again.
TEST_F(EntryGridTest, APostOrADeleteOfTheListSetsTheButtonsAgain)
{
    setDireitos(0, 0, 0);
    const auto tela = mostra();
    ASSERT_EQ(botoes(*tela), (Botoes{true, false, false, false}));

    // The list was empty, so this post takes it from no rows to one, and everything that needs a
    // row becomes available.
    tela->B_Novo->click();
    EXPECT_EQ(tela->novos, 1);
    EXPECT_EQ(botoes(*tela), (Botoes{true, true, true, true}));
    EXPECT_EQ(itens(*tela), (Botoes{true, true, true, true}));

    // Deleting the only row takes the screen back to the state of an empty list.
    tela->B_Exclui->click();
    EXPECT_EQ(tela->exclusoes, 1);
    EXPECT_EQ(botoes(*tela), (Botoes{true, false, false, false}));
    EXPECT_EQ(itens(*tela), (Botoes{true, false, false, false}));
}

// One screen goes through the shortcuts in sequence, and the order matters: the row has to exist
// for alter and delete, and its removal is what makes the later Ctrl+P do nothing.
TEST_F(EntryGridTest, ShortcutsRunTheButtonsHandlersWhileTheirButtonsAreEnabled)
{
    addEntidades({QStringLiteral("Ana")});
    setDireitos(1, 0, 0);
    const auto tela = mostra();
    tela->grdEntidades->setFocus();
    // The key presses are sent to the grid, so a focus elsewhere would make the following checks
    // meaningless.
    ASSERT_EQ(tela->focusWidget(), tela->grdEntidades);

    QTest::keyClick(tela->grdEntidades, Qt::Key_Insert);
    EXPECT_EQ(tela->novos, 0) << "no insert rights: the item is disabled";
    QTest::keyClick(tela->grdEntidades, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(tela->alteracoes, 1);
    QTest::keyClick(tela->grdEntidades, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(tela->exclusoes, 1);
    EXPECT_TRUE(tela->MainTable->isEmpty());

    // The filter window is answered as cancelled, so it changes nothing in the list.
    modals.answer(int(QDialog::Rejected));
    QTest::keyClick(tela->grdEntidades, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records()[0].className, QStringLiteral("TF_FiltroGlobal2"));
    EXPECT_EQ(modals.records()[0].caption, QStringLiteral("Filtro"));

    // No modal answer is queued here. The count staying at 1 shows that the preview never opened.
    QTest::keyClick(tela->grdEntidades, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(modals.records().size(), 1u) << "an empty list prints nothing";

    QTest::keyClick(tela->grdEntidades, Qt::Key_Escape);
    EXPECT_EQ(tela->saidas, 1);
    EXPECT_FALSE(tela->isVisible());

    // Escape has closed the first screen, so Alt+F4 needs another. The count of 1 also shows that
    // closing the window does not run the exit handler twice.
    const auto outra = mostra();
    outra->grdEntidades->setFocus();
    QTest::keyClick(outra->grdEntidades, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(outra->saidas, 1);
    EXPECT_FALSE(outra->isVisible());
    EXPECT_TRUE(dialogs.records().empty());
}

// A screen may hide a button it does not want to offer. Updating the states for an empty list must
// then leave that button alone, because its menu item copies the state.
TEST_F(EntryGridTest, AHiddenButtonKeepsItsStateAndItsMenuItemFollowsIt)
{
    setDireitos(0, 0, 0);
    TelaEntidades tela(false);
    tela.setToolButtonVisible(tela.B_Print, false);
    // Disabled before it is hidden, so the test can tell a state that was kept from one that was
    // set again.
    tela.B_Exclui->setEnabled(false);
    tela.setToolButtonVisible(tela.B_Exclui, false);
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));

    // An empty list disables only the buttons on show.
    EXPECT_EQ(itens(tela), (Botoes{true, false, false, true}));
    // Ctrl+P is expected to open one modal window even though the list is empty, since the print
    // item is still enabled.
    modals.answer(0);
    tela.grdEntidades->setFocus();
    QTest::keyClick(tela.grdEntidades, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(modals.records().size(), 1u) << "Ctrl+P lists also with its button hidden";

    tela.setToolButtonVisible(tela.B_Exclui, true);
    EXPECT_FALSE(tela.B_Exclui->isEnabled()) << "shown again as it was";
}

// Bruno, Carla and Ana get the IDs 1, 2 and 3, so ordering by ID and by name give different lists
// and no check can pass by chance.
TEST_F(EntryGridTest, ATitleClickSortsOneWayThenTheOther)
{
    addEntidades({QStringLiteral("Bruno"), QStringLiteral("Carla"), QStringLiteral("Ana")});
    const auto tela = mostra(true);
    ASSERT_EQ(nomes(*tela->MainTable), QStringList({"Bruno", "Carla", "Ana"}));
    // The three lines of the inner SELECT, which no sort may touch.
    const QStringList inicio = tela->MainTable->sql().mid(0, 3);

    clicaTitulo(*tela->grdEntidades, 1);
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Ana", "Bruno", "Carla"}));
    // The first sort also adds the marker for the WHERE part ahead of the order, so a later filter
    // has a fixed place to go.
    EXPECT_EQ(tela->MainTable->sql(), inicio + QStringList({"/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                                            "ORDER BY \"NOME\" ASC"}));
    EXPECT_EQ(tela->grdEntidades->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // A second click on the same column reverses it. The block is replaced, and the header's arrow
    // has to follow.
    clicaTitulo(*tela->grdEntidades, 1);
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Carla", "Bruno", "Ana"}));
    EXPECT_EQ(tela->MainTable->sql(), inicio + QStringList({"/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                                            "ORDER BY \"NOME\" DESC"}));
    EXPECT_EQ(tela->grdEntidades->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending again and does not inherit the descending order of the last
    // one.
    clicaTitulo(*tela->grdEntidades, 0);
    EXPECT_EQ(tela->MainTable->sql().last(), QStringLiteral("ORDER BY \"ID_ENTIDADE\" ASC"));
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Bruno", "Carla", "Ana"}));
    EXPECT_TRUE(dialogs.records().empty());
}

// Two clicks give the same ascending order with no direction written, unlike the alternating
// handler. Both markers must still occur once after the second click.
TEST_F(EntryGridTest, ADataAwareGridsTitleClickOrdersByTheColumnAlone)
{
    addEntidades({QStringLiteral("Bruno"), QStringLiteral("Carla"), QStringLiteral("Ana")});
    const auto tela = mostra(false);
    clicaTitulo(*tela->grdEntidades, 1);
    clicaTitulo(*tela->grdEntidades, 1);
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Ana", "Bruno", "Carla"}));
    const QStringList sql = tela->MainTable->sql();
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula WHERE */")), 1);
    EXPECT_EQ(sql.last(), QStringLiteral("ORDER BY \"NOME\""));
}

// The sort changes the SQL before the database can judge it, so a refusal has to bring back both
// the old text and the old rows.
TEST_F(EntryGridTest, ASortTheDatabaseRefusesShowsItsErrorAndKeepsTheList)
{
    addEntidades({QStringLiteral("Bruno"), QStringLiteral("Ana")});
    const auto tela = mostra(true);
    // A column whose name is not one of the query's.
    tela->grdEntidades->setColumns({{QStringLiteral("NOME"), QStringLiteral("Nome")},
                                    {QStringLiteral("Nome_Fantasia"), QStringLiteral("Fantasia")}});
    const QStringList antes = tela->MainTable->sql();
    dialogs.answer(ui::Button::Ok);
    // Column 1 is now the one whose field the query does not have.
    clicaTitulo(*tela->grdEntidades, 1);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Error);
    EXPECT_TRUE(dialogs.records()[0].text.contains(QStringLiteral("Nome_Fantasia")));
    EXPECT_EQ(tela->MainTable->sql(), antes);
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Bruno", "Ana"}));
}

// Three openings of the filter on one screen: the first is confirmed, the second adds a criterion
// and cancels, and the third must show just what the first confirmed.
TEST_F(EntryGridTest, ConfirmedCriteriaAreOfferedAgainAndCancelledOnesAreNot)
{
    addEntidades({QStringLiteral("Ana Silva"), QStringLiteral("Bruno"), QStringLiteral("Carla Silva")});
    const auto tela = mostra();
    // Walks the criteria with the query's own cursor. With the single criterion of this test, the
    // controls bound to that query still show it afterwards.
    const auto criterios = [](TF_FiltroGlobal2& filtro) {
        QStringList linhas;
        db::Query& q = *filtro.Q_Criterio;
        for (q.first(); !q.eof(); q.next())
            linhas << q.fieldByName(QStringLiteral("CAMPO")).asString() + QLatin1Char(' ') +
                          q.fieldByName(QStringLiteral("OPERADOR")).asString() + QLatin1Char(' ') +
                          q.fieldByName(QStringLiteral("VALOR1")).asString();
        return linhas;
    };

    modals.answer([&](QDialog& d) {
        // The cast to a reference throws if another kind of window was opened, so a wrong dialog
        // fails the test at once.
        auto& filtro = dynamic_cast<TF_FiltroGlobal2&>(d);
        EXPECT_TRUE(filtro.Q_Criterio->isEmpty());
        filtro.nbInsert->click();
        escolhe(filtro.DBComboBox1, QStringLiteral("NOME"));
        escolhe(filtro.DBComboBox2, QStringLiteral("FINALIZADO"));
        QTest::keyClicks(filtro.DBEdit1, QStringLiteral("Silva"));
        filtro.B_OK->click();
        // Passes on the result that the click on B_OK set, so the screen sees the same value as
        // after a real run of the dialog.
        return filtro.result();
    });
    tela->B_Filtro->click();
    EXPECT_EQ(nomes(*tela->MainTable), QStringList({"Ana Silva", "Carla Silva"}));

    modals.answer([&](QDialog& d) {
        auto& filtro = dynamic_cast<TF_FiltroGlobal2&>(d);
        EXPECT_EQ(criterios(filtro), QStringList({"NOME FINALIZADO Silva"}));
        EXPECT_EQ(filtro.DBComboBox1->currentText(), QStringLiteral("NOME"));
        // The new criterion is left blank and dropped by the cancel. If it were kept, the next
        // opening would list two.
        filtro.nbInsert->click();
        filtro.B_Cancela->click();
        return filtro.result();
    });
    tela->B_Filtro->click();

    modals.answer([&](QDialog& d) {
        auto& filtro = dynamic_cast<TF_FiltroGlobal2&>(d);
        EXPECT_EQ(criterios(filtro), QStringList({"NOME FINALIZADO Silva"}));
        // The old value is selected first, so that the typed one replaces it and does not extend
        // it.
        filtro.DBEdit1->selectAll();
        QTest::keyClicks(filtro.DBEdit1, QStringLiteral("Souza"));
        filtro.B_OK->click();
        return filtro.result();
    });
    tela->B_Filtro->click();
    // No name matches the new value. The buttons must follow the emptied result just as they
    // follow a deleted row.
    EXPECT_TRUE(tela->MainTable->isEmpty());
    EXPECT_EQ(botoes(*tela), (Botoes{true, false, false, false}));
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(dialogs.records().empty());
}

// The text and the page count of a PDF, read back with poppler's tools.
struct LeitorPdf
{
    // Both tools are needed, one for the text and one for the page count. If either is not on the
    // path, the PDF part of the print test is skipped.
    static bool disponivel()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    }
    // Waits up to 30 seconds and returns standard output alone. A timeout is recorded as a
    // failure, but the caller still gets whatever was read.
    static QString executa(const QString& programa, const QStringList& argumentos)
    {
        QProcess processo;
        processo.start(programa, argumentos);
        EXPECT_TRUE(processo.waitForFinished(30000)) << programa.toStdString();
        return QString::fromUtf8(processo.readAllStandardOutput());
    }
    // The layout option keeps text of the same printed row on one line, which the patterns across
    // two columns rely on. The final "-" sends the text to standard output.
    static QString texto(const QString& pdf)
    {
        return executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    static int paginas(const QString& pdf)
    {
        // The multiline option lets ^ match at the start of any line, as the page count is one
        // line among several. Without a match the capture is empty and toInt gives 0.
        const QRegularExpression linha(QStringLiteral("^Pages:\\s*(\\d+)"),
                                       QRegularExpression::MultilineOption);
        return linha.match(executa(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
    }
};

// Checks the listing twice: first in the document behind the preview, then in the written PDF if
// it can be read.
TEST_F(EntryGridTest, PrintListsTheGridsVisibleColumnsUnderTheTranslatedTitle)
{
    QStringList muitos;
    // Ninety rows are enough to need a second page, and the number in each name equals the row's
    // ID.
    for (int i = 1; i <= 90; ++i)
        muitos << QStringLiteral("Transportadora São João %1").arg(i);
    addEntidades(muitos);
    const auto tela = mostra();
    tela->grdEntidades->setColumns({{QStringLiteral("ID_ENTIDADE"), QStringLiteral("Código")},
                                    {QStringLiteral("NOME"), QStringLiteral("Razão Social")},
                                    {QStringLiteral("CIDADE"), QStringLiteral("Cidade")}});
    tela->grdEntidades->setColumnWidth(1, 260);
    // The hidden column still has data in every row, so its title and its values must both be
    // missing from the listing.
    tela->grdEntidades->setColumnHidden(2, true);
    // Printing has to walk through all rows. Starting from row 5 shows whether it puts the list
    // back where it was.
    tela->MainTable->moveTo(5);

    report::Document documento;
    modals.answer([&](QDialog& d) {
        auto& janela = dynamic_cast<report::PreviewWindow&>(d);
        EXPECT_EQ(janela.windowTitle(), QStringLiteral("Visualização"));
        EXPECT_EQ(janela.view()->zoomMode(), report::PageView::ZoomMode::WholePage);
        // Copied out because the window is gone by the time the checks run.
        documento = janela.view()->document();
        return 0;
    });
    tela->B_Print->click();
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(tela->MainTable->recNo(), 5) << "the list keeps its row";
    ASSERT_GE(documento.pageCount(), 2);
    EXPECT_EQ(documento.pageLayout().orientation(), QPageLayout::Portrait);
    const QStringList primeira = documento.page(0).texts();
    for (const char* texto :
         {"Listagem Entidades", "Código", "Razão Social", " MERVA - Sistemas Corporativos"})
        EXPECT_TRUE(primeira.contains(QString::fromUtf8(texto))) << texto;
    // The text has to equal "Cidade" as a whole item, so the check on the first row's value
    // "Cidade 1" is made separately.
    EXPECT_FALSE(primeira.contains(QStringLiteral("Cidade"))) << "a hidden column is not listed";
    EXPECT_FALSE(primeira.contains(QStringLiteral("Cidade 1")));
    EXPECT_TRUE(documento.page(1).texts().contains(QStringLiteral("Página: 2")));
    EXPECT_TRUE(dialogs.records().empty()) << "no logo, no message";

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("listagem.pdf"));
    report::writePdf(documento, arquivo);
    // Placed after the checks on the document itself, so those run even where the tools are
    // missing.
    if (!LeitorPdf::disponivel())
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(LeitorPdf::paginas(arquivo), documento.pageCount());
    const QString texto = LeitorPdf::texto(arquivo);
    EXPECT_TRUE(texto.contains(QStringLiteral("Listagem Entidades")));
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("Código\\s+Razão Social"))));
    // The ID and the name of row 7 must share a line. The word boundaries keep rows such as 17 or
    // 70 from matching.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("\\b7\\s+Transportadora São João 7\\b"))));
    EXPECT_TRUE(texto.contains(QStringLiteral("Transportadora São João 90")));
    // The last page carries its own number, so the PDF text has to reach as far as the document's
    // page count.
    EXPECT_TRUE(texto.contains(QStringLiteral("Página: %1").arg(documento.pageCount())));
}

} // namespace
