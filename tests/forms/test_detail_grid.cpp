/*
 * Exercises the record editor base TF_DetailGrid5 through a small derived form bound to a
 * cached-update query over a table that starts with one row. The editing tests share a path: a
 * callback is queued in the scripted modals, a Registro method is called on the list, and the
 * callback plays the user while the form is open. What was saved is then read by a separate query,
 * so a change still waiting in the cache is not mistaken for a stored one. Answers for modals and
 * dialogs have to be queued before the call that opens them.
 */
#include "forms/C_Consult_Form5.h"
#include "forms/C_DetailGrid5.h"
#include "forms/exit_handler.h"
#include "forms/form_keys.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QAction>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A record editor as a list would open it: its edits bound to the list's data source.
class Editor : public TF_DetailGrid5
{
public:
    // The edits and the grid share the data source handed in, so typing in this form changes the
    // list's current row and not a copy of it.
    explicit Editor(ui::DataSource* fonte)
        : edtNome(new ui::DBEdit(clientArea())), edtValor(new ui::DBEdit(clientArea())),
          btnPesquisa(new QToolButton(clientArea())), grdItens(new ui::DBGrid(clientArea()))
    {
        setObjectName(QStringLiteral("F_CadastroTeste"));
        setWindowTitle(QStringLiteral("Cadastro de Teste"));
        // The helpers type() and click() find controls by these object names, so renaming one here
        // makes the lookups in the tests fail.
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtValor->setObjectName(QStringLiteral("edtValor"));
        btnPesquisa->setObjectName(QStringLiteral("btnPesquisa"));
        grdItens->setObjectName(QStringLiteral("grdItens"));
        edtNome->setDataSource(fonte);
        edtNome->setDataField(QStringLiteral("NOME"));
        edtValor->setDataSource(fonte);
        edtValor->setDataField(QStringLiteral("VALOR"));
        grdItens->setDataSource(fonte);
        ui::DataSetModel::ColumnDef id;
        id.fieldName = QStringLiteral("ID");
        ui::DataSetModel::ColumnDef nome;
        nome.fieldName = QStringLiteral("NOME");
        nome.editable = true;
        grdItens->setColumns({id, nome});
        auto* layout = new QVBoxLayout(clientArea());
        // The braced list needs a single element type, hence the cast of each control to QWidget.
        for (QWidget* w : {static_cast<QWidget*>(edtNome), static_cast<QWidget*>(edtValor),
                           static_cast<QWidget*>(btnPesquisa), static_cast<QWidget*>(grdItens)})
            layout->addWidget(w);
        // edtValor comes second in the layout, so the focus check in the round-trip test cannot
        // pass merely because the first control received the focus.
        FirstTabField = edtValor;
        formKeys().setPopupMenu(grdItens, PopupMenu2);
        // Runs last, once the controls exist. Called from this constructor, it resolves to the
        // class's own empty FormCreate.
        FormCreate();
    }

    ui::DBEdit* edtNome;
    ui::DBEdit* edtValor;
    QToolButton* btnPesquisa;
    ui::DBGrid* grdItens;
    // Counts the runs of FormShow, so that tests can tell a second run within one showing from a
    // new showing.
    int shows = 0;

protected:
    void FormCreate() {}
    // The base handler goes first, so a showing is counted only if the base did not throw.
    void FormShow() override
    {
        TF_DetailGrid5::FormShow();
        ++shows;
    }
};

// Replaces the whole text of the named edit as a user would, by focus, selection and key presses,
// so the control's own key handling takes part. It returns void because ASSERT_TRUE leaves the
// function with a plain return.
void type(QDialog& form, const char* name, const QString& text)
{
    auto* edit = form.findChild<ui::DBEdit*>(QLatin1String(name));
    ASSERT_TRUE(edit) << name;
    edit->setFocus();
    edit->selectAll();
    // Sending an empty string would press no key and leave the old text in place, so the selection
    // is removed with Backspace.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// QToolButton::click() does nothing on a disabled button and does not move the keyboard focus. The
// edit typed in before therefore still has the focus when the button's handler runs, which the
// exit handler test depends on.
void click(QDialog& form, const char* name)
{
    auto* button = form.findChild<QToolButton*>(QLatin1String(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

// Members are destroyed in reverse order, so the data source goes before the query it points to,
// and the query before the database. Keep that order when adding members.
class DetailGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database.exec(QStringLiteral("CREATE TABLE MERVA.TESTE_CADASTRO (ID INTEGER PRIMARY KEY, "
                                     "NOME VARCHAR2(40) NOT NULL, VALOR NUMBER)"));
        database.exec(QStringLiteral("INSERT INTO MERVA.TESTE_CADASTRO VALUES (1, 'Transportes Alfa', 100)"));
        lista.setSqlText(QStringLiteral("SELECT ID, NOME, VALOR FROM MERVA.TESTE_CADASTRO ORDER BY ID"));
        // Posted changes stay in the query's cache until they are applied, which is what lets the
        // tests look at the table before a save and after a failed one.
        lista.setCachedUpdates(true);
        // The statements for update, insert and delete, in that order. The update finds its row by
        // :OLD_ID and does not set ID, so an edit never changes the key.
        lista.setUpdateObject(
            {QStringLiteral(
                 "UPDATE MERVA.TESTE_CADASTRO SET NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID"),
             QStringLiteral("INSERT INTO MERVA.TESTE_CADASTRO (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)"),
             QStringLiteral("DELETE FROM MERVA.TESTE_CADASTRO WHERE ID = :OLD_ID")});
        // Gives each inserted record its key, since no test types one. The seed row has ID 1, so
        // the first new record gets 2 and the next 3. The counter does not go back when rows are
        // deleted.
        lista.afterInsert = [this](db::DataSet& ds) {
            ds.fieldByName(QStringLiteral("ID")).setValue(++ultimoId);
        };
        lista.open();
    }

    // The table as stored: "id|nome|valor" per row.
    QStringList stored()
    {
        // A query of its own reads the table and not the cache of the list. A null value becomes
        // an empty part: a row saved without VALOR reads "2|Primeiro|". Numbers come out with a
        // decimal comma, as in "10,5".
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT ID, NOME, VALOR FROM MERVA.TESTE_CADASTRO ORDER BY ID"));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << QStringList{q.fields(0).asString(), q.fields(1).asString(), q.fields(2).asString()}.join(
                QLatin1Char('|'));
        return rows;
    }

    // Forbids updates while insert and delete stay allowed. The test calls it before building its
    // editor.
    void denyUpdates()
    {
        database.exec(QStringLiteral("INSERT INTO MERVA.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, "
                                     "NO_DELETE) VALUES ('MERVA', NULL, 0, 1, 0)"));
    }

    TestDatabase database;
    db::Query lista;
    ui::DataSource fonte{nullptr, &lista};
    // Starts at the ID of the seed row. Each test gets a new fixture, so the numbering starts over
    // with it.
    int ultimoId = 1;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
};

// One editor serves three showings in a row: insert, edit and consultation. State left over from
// one would therefore show up in the next.
TEST_F(DetailGridTest, NewAlterAndConsultRoundTripThroughTheTable)
{
    Editor editor(&fonte);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Cadastro de Teste"));
    for (const char* name :
         {"Panel_ToolBar", "ToolBar1", "B_Novo", "B_Grava", "B_Sair", "PopupMenu1", "Novo1", "Grava1",
          "Sair1", "PopupMenu2", "Adiciona1", "Modifica1", "Exclui1", "siLang_F_DetailGrid5"})
        EXPECT_TRUE(editor.findChild<QObject*>(QLatin1String(name))) << name;

    // The callback runs while the form is open, between the insert made by NovoRegistro and the
    // return of that call. Its return value stands for the result of the modal.
    modals.answer([&](QDialog& form) {
        EXPECT_EQ(lista.state(), db::DataSetState::Insert);
        EXPECT_EQ(form.focusWidget(), editor.edtValor); // the first tab field
        type(form, "edtNome", QStringLiteral("Rodoviario Beta"));
        type(form, "edtValor", QStringLiteral("10,5"));
        // Ctrl+S is the menu's "&Grava": saves and closes.
        QTest::keyClick(editor.edtValor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form.isVisible());
        return 0;
    });
    editor.NovoRegistro(lista);
    EXPECT_EQ(stored(), QStringList({QStringLiteral("1|Transportes Alfa|100"),
                                     QStringLiteral("2|Rodoviario Beta|10,5")}));
    // A save has to empty the cache and end its transaction. Otherwise the next save would carry
    // this change again or start inside an open transaction.
    EXPECT_FALSE(lista.updatesPending());
    EXPECT_FALSE(database.database().inTransaction());

    // The list is moved back to the seed row, because AlteraRegistro edits whichever row is
    // current.
    ASSERT_TRUE(lista.locate(QStringLiteral("ID"), 1));
    modals.answer([&](QDialog& form) {
        EXPECT_EQ(lista.state(), db::DataSetState::Edit);
        type(form, "edtNome", QStringLiteral("Transportes Gama"));
        click(form, "B_Grava");
        return 0;
    });
    editor.AlteraRegistro(lista);
    // QStringList::value gives an empty string when the index is out of range, so a missing row
    // fails the comparison and does not crash the test.
    EXPECT_EQ(stored().value(0), QStringLiteral("1|Transportes Gama|100"));
    EXPECT_EQ(lista.state(), db::DataSetState::Browse);

    modals.answer([&](QDialog& form) {
        // A consultation turns off saving and inserting both on the toolbar and in the menu, so
        // the shortcuts have no way round the buttons.
        for (QObject* o : {static_cast<QObject*>(editor.B_Grava), static_cast<QObject*>(editor.B_Novo)})
            EXPECT_FALSE(static_cast<QWidget*>(o)->isEnabled()) << o->objectName().toStdString();
        EXPECT_FALSE(editor.Grava1->isEnabled());
        EXPECT_FALSE(editor.Novo1->isEnabled());
        // Typed in a consultation: nothing is asked and nothing is kept.
        type(form, "edtNome", QStringLiteral("So olhando"));
        click(form, "B_Sair");
        EXPECT_FALSE(form.isVisible());
        return 0;
    });
    editor.ConsultaRegistro(lista);
    // The states taken away for the consultation are back once it closes. Without that, the same
    // editor could not save in its next showing.
    EXPECT_TRUE(editor.B_Grava->isEnabled());
    EXPECT_TRUE(editor.B_Novo->isEnabled());
    EXPECT_TRUE(editor.Grava1->isEnabled());
    EXPECT_TRUE(editor.Novo1->isEnabled());
    EXPECT_EQ(lista.state(), db::DataSetState::Browse);
    EXPECT_EQ(lista.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Transportes Gama"));
    EXPECT_EQ(stored().value(0), QStringLiteral("1|Transportes Gama|100"));
    // Covers all three showings: neither the two saves nor the discarded consultation may open a
    // dialog.
    EXPECT_TRUE(dialogs.records().empty());
}

// B_Novo saves the current record and starts another without closing the form, so a single
// NovoRegistro call stores two rows, with IDs 2 and 3.
TEST_F(DetailGridTest, NovoInsideTheEditorSavesInsertsAndRunsTheShowHandlerAgain)
{
    Editor editor(&fonte);
    modals.answer([&](QDialog& form) {
        type(form, "edtNome", QStringLiteral("Primeiro"));
        click(form, "B_Novo");
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(lista.state(), db::DataSetState::Insert);
        EXPECT_TRUE(lista.fieldByName(QStringLiteral("NOME")).isNull());
        // One run for the opening and one for the new record. A derived form can thus rely on
        // FormShow to prepare every record, not just the first.
        EXPECT_EQ(editor.shows, 2);
        EXPECT_EQ(stored().size(), 2);
        type(form, "edtNome", QStringLiteral("Segundo"));
        click(form, "B_Grava");
        return 0;
    });
    editor.NovoRegistro(lista);
    EXPECT_EQ(stored(), QStringList({QStringLiteral("1|Transportes Alfa|100"), QStringLiteral("2|Primeiro|"),
                                     QStringLiteral("3|Segundo|")}));
}

// One way of calling ExcluiRegistro. With pergunta set the user's answer decides; without it
// retorno takes the place of the answer, where 6 deletes and 7 does not.
struct DeleteCase
{
    const char* name;
    bool pergunta;
    int retorno;
    std::vector<ui::Button> answers;
    bool deleted;
};

// The case "asked, no" passes 6 as well and must still keep the row, which shows that retorno is
// ignored when the question is asked.
TEST_F(DetailGridTest, ExcluiRegistroAsksOrFollowsTheGivenAnswer)
{
    const std::vector<DeleteCase> cases = {
        {"asked, yes", true, 0, {ui::Button::Yes}, true},
        {"asked, no", true, 6, {ui::Button::No}, false},
        {"not asked, 6", false, 6, {}, true},
        {"not asked, 7", false, 7, {}, false},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        database.exec(QStringLiteral("INSERT INTO MERVA.TESTE_CADASTRO VALUES (9, 'Apagável', 1)"));
        // The row was inserted behind the list's back, so the list has to be opened again before
        // locate can find it.
        lista.close();
        lista.open();
        ASSERT_TRUE(lista.locate(QStringLiteral("ID"), 9));
        // Belongs to this pass alone, so the count of records below does not include dialogs of
        // earlier cases.
        ui::ScriptedDialogs asked;
        for (ui::Button b : c.answers)
            asked.answer(b);
        Editor editor(&fonte);
        // The value -1 means the hook never ran. A deletion has to call it with 1, and a refused
        // one must leave -1.
        int commits = -1;
        editor.OnCommit = [&](int kind) { commits = kind; };
        editor.ExcluiRegistro(lista, c.pergunta, c.retorno);
        // Has to be fatal: front() below would be undefined on an empty list of records.
        ASSERT_EQ(asked.records().size(), c.answers.size());
        if (c.pergunta) {
            EXPECT_EQ(asked.records().front().kind, ui::DialogKind::Confirmation);
            EXPECT_EQ(asked.records().front().text, QStringLiteral("Deseja excluir registro?"));
        }
        // The table holds the seed row and row 9, so one row is left after a deletion and two
        // after a refusal.
        EXPECT_EQ(stored().size(), c.deleted ? 1 : 2);
        EXPECT_EQ(commits, c.deleted ? 1 : -1);
        EXPECT_FALSE(lista.updatesPending());
        // The next pass inserts ID 9 again and would break the primary key if the row were still
        // there. After a real deletion this matches no row.
        database.exec(QStringLiteral("DELETE FROM MERVA.TESTE_CADASTRO WHERE ID = 9"));
    }
}

// The hook throws after the delete was asked for, so the row has to return in two places: in the
// table through the rollback, and in the list through its cache. The error itself goes on to the
// caller, and no dialog is expected to swallow it.
TEST_F(DetailGridTest, AFailedDeleteRollsBackAndPutsTheRowBack)
{
    Editor editor(&fonte);
    editor.OnCommit = [](int) { throw platform::Error(QStringLiteral("Registro em uso")); };
    EXPECT_THROW(editor.ExcluiRegistro(lista, false, 6), platform::Error);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_FALSE(database.database().inTransaction());
    EXPECT_EQ(lista.recordCount(), 1);
    EXPECT_FALSE(lista.updatesPending());
}

// One way for a save to fail, either at the database while the row is applied or later in the
// commit hook.
struct SaveFailure
{
    const char* name;
    QString nome;     // what the user types
    bool commitFails; // the hook inside the transaction fails after the apply
    QString message;  // part of the error shown
};

// A failed save must leave the user where they were, with the form open, the typed values in the
// edits and nothing stored, so that correcting the record and saving again is enough.
TEST_F(DetailGridTest, AFailedSaveRollsEverythingBackAndLeavesTheRecordInEdit)
{
    const std::vector<SaveFailure> cases = {
        {"the database refuses the row", QString(), false, QStringLiteral("NOT NULL")},
        {"the commit hook fails", QStringLiteral("Delta"), true, QStringLiteral("Falha no gancho")},
    };
    for (const SaveFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // A change of another row waits in the same cache: it goes with the save or not at all.
        lista.close();
        lista.open();
        lista.first();
        lista.edit();
        // Posted but not applied: the seed row is 999 in the cache and still 100 in the table. The
        // checks after the failure expect the stored 100, those after the good save the stored
        // 999.
        lista.fieldByName(QStringLiteral("VALOR")).setValue(999);
        lista.post();

        Editor editor(&fonte);
        // A copy that the callback can switch off, since the second save in the same showing has
        // to pass.
        bool failCommit = c.commitFails;
        editor.OnCommit = [&](int) {
            if (failCommit)
                throw platform::Error(QStringLiteral("Falha no gancho"));
        };
        ui::ScriptedDialogs errors;
        errors.answer(ui::Button::Ok);
        modals.answer([&](QDialog& form) {
            // An empty name is not typed at all, so NOME stays null and the NOT NULL column
            // refuses the row.
            if (!c.nome.isEmpty())
                type(form, "edtNome", c.nome);
            type(form, "edtValor", QStringLiteral("7,25"));
            click(form, "B_Grava");

            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(lista.inEditOrInsert());
            EXPECT_EQ(lista.fieldByName(QStringLiteral("NOME")).asString(), c.nome);
            // The value 7.25 has an exact binary form, so comparing for equality is sound here.
            EXPECT_EQ(lista.fieldByName(QStringLiteral("VALOR")).asFloat(), 7.25);
            EXPECT_EQ(stored(), QStringList({QStringLiteral("1|Transportes Alfa|100")}));
            EXPECT_FALSE(database.database().inTransaction());
            // ASSERT_EQ returns without a value, which the int-returning callback does not allow.
            // The inner lambda returns void, so a wrong count skips front() while the rest of the
            // callback still runs.
            [&] {
                ASSERT_EQ(errors.records().size(), 1u);
                EXPECT_EQ(errors.records().front().kind, ui::DialogKind::Error);
                EXPECT_TRUE(errors.records().front().text.contains(c.message))
                    << errors.records().front().text.toStdString();
            }();

            // Put right, the same row saves once, with the waiting change.
            failCommit = false;
            type(form, "edtNome", QStringLiteral("Delta Corrigido"));
            click(form, "B_Grava");
            EXPECT_FALSE(form.isVisible());
            return 0;
        });
        editor.NovoRegistro(lista);
        // The key is taken from the counter because it keeps rising from one case to the next,
        // although the rows themselves are deleted.
        const QString novo = QStringLiteral("%1|Delta Corrigido|7,25").arg(ultimoId);
        EXPECT_EQ(stored(), QStringList({QStringLiteral("1|Transportes Alfa|999"), novo}));
        // Puts the table back to its seed row. VALOR needs resetting too, since the waiting change
        // was stored as 999.
        database.exec(QStringLiteral("DELETE FROM MERVA.TESTE_CADASTRO WHERE ID > 1"));
        database.exec(QStringLiteral("UPDATE MERVA.TESTE_CADASTRO SET VALOR = 100"));
    }
}

// One course of closing a changed record. openAfterFirst tells whether the form is still open
// after the first click, and stored is the name expected at the end in both list and table.
struct CloseCase
{
    const char* name;
    QString nome;
    std::vector<ui::Button> answers; // every dialog of the case, in order
    int clicks;                      // on "&Sair"
    bool openAfterFirst;
    QString stored;
};

// The longest case is "a failed yes stays". The name is emptied, Yes tries to save, NOT NULL
// refuses the row and Ok dismisses the error. The form is still open, so a second click asks again
// and No discards. That makes three answers for two clicks.
TEST_F(DetailGridTest, ClosingWithChangesAsksAndFollowsTheAnswer)
{
    const std::vector<CloseCase> cases = {
        {"yes saves", QStringLiteral("Nome Novo"), {ui::Button::Yes}, 1, false, QStringLiteral("Nome Novo")},
        {"no discards",
         QStringLiteral("Nome Novo"),
         {ui::Button::No},
         1,
         false,
         QStringLiteral("Transportes Alfa")},
        {"cancel stays",
         QStringLiteral("Nome Novo"),
         {ui::Button::Cancel, ui::Button::No},
         2,
         true,
         QStringLiteral("Transportes Alfa")},
        {"a failed yes stays",
         QString(),
         {ui::Button::Yes, ui::Button::Ok, ui::Button::No},
         2,
         true,
         QStringLiteral("Transportes Alfa")},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        lista.close();
        lista.open();
        ui::ScriptedDialogs asked;
        for (ui::Button b : c.answers)
            asked.answer(b);
        Editor editor(&fonte);
        modals.answer([&](QDialog& form) {
            type(form, "edtNome", c.nome);
            click(form, "B_Sair");
            EXPECT_EQ(form.isVisible(), c.openAfterFirst);
            if (c.openAfterFirst) {
                EXPECT_TRUE(lista.inEditOrInsert());
            }
            // A form that stayed open needs a second exit, otherwise the callback would return
            // with the record still in edit.
            if (c.clicks > 1)
                click(form, "B_Sair");
            EXPECT_FALSE(form.isVisible());
            return 0;
        });
        editor.AlteraRegistro(lista);
        // An answer left over would mean that an expected dialog never opened.
        EXPECT_EQ(asked.pending(), 0);
        ASSERT_FALSE(asked.records().empty());
        EXPECT_EQ(asked.records().front().text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_EQ(asked.records().front().buttons,
                  ui::Buttons(ui::Button::Yes) | ui::Button::No | ui::Button::Cancel);
        EXPECT_EQ(lista.state(), db::DataSetState::Browse);
        EXPECT_EQ(lista.fieldByName(QStringLiteral("NOME")).asString(), c.stored);
        EXPECT_EQ(stored().value(0), QStringLiteral("1|%1|100").arg(c.stored));
        // The "yes saves" case changed the stored name. The list picks up the reset when the next
        // pass opens it again.
        database.exec(QStringLiteral("UPDATE MERVA.TESTE_CADASTRO SET NOME = 'Transportes Alfa'"));
    }
}

// The missing right locks existing records only. Inserting has its own right, so the same editor
// must unlock for a new record and lock again for an old one.
TEST_F(DetailGridTest, WithoutUpdateRightsTheEditorIsReadOnlyUntilANewRecord)
{
    denyUpdates();
    Editor editor(&fonte);
    // Checks both directions with one list of controls. btnPesquisa and grdItens belong to the
    // derived form, so the lock has to reach controls the base does not declare. Leaving the form
    // stays possible in either state.
    const auto expectLocked = [&](bool locked) {
        for (QWidget* w : {static_cast<QWidget*>(editor.B_Novo), static_cast<QWidget*>(editor.B_Grava),
                           static_cast<QWidget*>(editor.btnPesquisa)})
            EXPECT_EQ(w->isEnabled(), !locked) << w->objectName().toStdString();
        for (QAction* a : {editor.Novo1, editor.Grava1, editor.Adiciona1, editor.Modifica1, editor.Exclui1})
            EXPECT_EQ(a->isEnabled(), !locked) << a->objectName().toStdString();
        EXPECT_EQ(editor.grdItens->isReadOnly(), locked);
        EXPECT_TRUE(editor.B_Sair->isEnabled());
        EXPECT_TRUE(editor.Sair1->isEnabled());
    };

    // Twice in a row: the second showing must not take the locked states for the real ones.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        modals.answer([&](QDialog& form) {
            EXPECT_TRUE(editor.NO_Update);
            expectLocked(true);
            type(form, "edtNome", QStringLiteral("Mudado"));
            click(form, "B_Sair"); // no question without the right to change
            EXPECT_FALSE(form.isVisible());
            return 0;
        });
        editor.AlteraRegistro(lista);
        EXPECT_EQ(editor.shows, showing);
        EXPECT_EQ(lista.state(), db::DataSetState::Browse);
        // The text typed in the locked form must not reach the record.
        EXPECT_EQ(lista.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Transportes Alfa"));
    }
    EXPECT_TRUE(dialogs.records().empty());

    // A consultation after a locked showing still loads the record.
    modals.answer(0);
    editor.ConsultaRegistro(lista);
    EXPECT_EQ(editor.shows, 3);

    // With the real states remembered correctly, a new record finds everything enabled, even after
    // two locked showings and a consultation.
    modals.answer([&](QDialog& form) {
        expectLocked(false);
        type(form, "edtNome", QStringLiteral("Inserido sem direito de alterar"));
        click(form, "B_Grava");
        return 0;
    });
    editor.NovoRegistro(lista);
    EXPECT_EQ(stored().size(), 2);
    // The insert must not touch the row that the user has no right to change.
    EXPECT_EQ(stored().value(0), QStringLiteral("1|Transportes Alfa|100"));
}

// The click does not move the focus, so the edit is never left in the ordinary way. The save has
// to run the handler of the focused edit itself, and an exception from it must stop the save
// before anything is stored.
TEST_F(DetailGridTest, ExitHandlerRunsOnceBeforeTheSaveAndItsFailureStopsIt)
{
    Editor editor(&fonte);
    QStringList seen;
    forms::setOnExit(editor.edtNome, [&](QObject* sender) {
        EXPECT_EQ(sender, editor.edtNome);
        const QString nome = lista.fieldByName(QStringLiteral("NOME")).asString();
        seen << nome;
        if (nome == QLatin1String("X"))
            throw platform::Error(QStringLiteral("Nome inválido"));
    });
    dialogs.answer(ui::Button::Ok);
    modals.answer([&](QDialog& form) {
        type(form, "edtNome", QStringLiteral("X"));
        click(form, "B_Grava");
        EXPECT_TRUE(form.isVisible());
        // The focus stays on the refused edit, so the user can correct it at once.
        EXPECT_EQ(form.focusWidget(), editor.edtNome);
        EXPECT_EQ(stored().value(0), QStringLiteral("1|Transportes Alfa|100"));

        type(form, "edtNome", QStringLiteral("Y"));
        click(form, "B_Grava");
        EXPECT_FALSE(form.isVisible());
        return 0;
    });
    editor.AlteraRegistro(lista);
    // One entry for each attempt to save: a handler run by both the save and the closing of the
    // form would leave more.
    EXPECT_EQ(seen, QStringList({QStringLiteral("X"), QStringLiteral("Y")}));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().text, QStringLiteral("Nome inválido"));
    EXPECT_EQ(stored().value(0), QStringLiteral("1|Y|100"));
}

// The handler reads the field and not the edit, so seeing the typed text proves that the edit
// wrote it to the data set before the handler ran.
TEST_F(DetailGridTest, LeavingAnEditRunsItsExitHandlerAfterTheFieldIsWritten)
{
    Editor editor(&fonte);
    QStringList seen;
    forms::setOnExit(editor.edtNome,
                     [&](QObject*) { seen << lista.fieldByName(QStringLiteral("NOME")).asString(); });
    modals.answer([&](QDialog& form) {
        // Qt delivers focus changes to widgets of the active window, so the test needs the form to
        // be active first.
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return 0; // the desktop gives no focus: nothing to leave
        type(form, "edtNome", QStringLiteral("Saindo"));
        editor.edtValor->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(seen, QStringList({QStringLiteral("Saindo")}));
        // Coming back and leaving again runs it again.
        editor.edtNome->setFocus(Qt::TabFocusReason);
        editor.edtValor->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(seen.size(), 2);
        click(form, "B_Sair");
        return 0;
    });
    // Answers the question asked when B_Sair closes the changed record. It is queued in time
    // because the callback does not run before AlteraRegistro.
    dialogs.answer(ui::Button::No);
    editor.AlteraRegistro(lista);
    // The skip has to be here, as GTEST_SKIP returns without a value and the callback returns an
    // int.
    if (seen.isEmpty())
        GTEST_SKIP() << "no active window on this platform";
}

// A title click rewrites the ORDER BY part of the list's SQL and opens the query again. Repeated
// clicks must replace the block and not add another, and the parameter must survive the rewriting.
TEST_F(DetailGridTest, TitleClicksKeepOneOrderByBlockAndTheParameters)
{
    lista.close();
    lista.setSqlText(QStringLiteral("SELECT ID, NOME, VALOR FROM MERVA.TESTE_CADASTRO\n"
                                    "WHERE VALOR >= :MINIMO\n"
                                    "/* Clausula WHERE */"));
    // With 50 as the minimum, the rows of 100 and 60 stay and the row of 10 is left out.
    lista.paramByName(QStringLiteral("MINIMO")).setValue(50);
    database.exec(QStringLiteral("INSERT INTO MERVA.TESTE_CADASTRO VALUES (2, 'Abc', 60)"));
    database.exec(QStringLiteral("INSERT INTO MERVA.TESTE_CADASTRO VALUES (3, 'Zeta', 10)"));
    lista.open();

    Editor editor(&fonte);
    TF_Consult_Form5 consulta;
    const QString orderBy = QStringLiteral("/* Clausula ORDER BY */");
    // NOME, then VALOR, then the same from the consultation base: one block at the end each time.
    editor.CliqueTitulo(*editor.grdItens, 1);
    // Column 1 of the grid is NOME, and "Abc" comes before "Transportes Alfa".
    EXPECT_EQ(lista.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Abc"));
    // Column 0 is ID. The same click is then made through the other base form, which has to
    // recognise the block this one wrote.
    editor.CliqueTitulo(*editor.grdItens, 0);
    consulta.CliqueTitulo(*editor.grdItens, 0);
    const QStringList lines = lista.sql();
    EXPECT_EQ(lines.count(orderBy), 1);
    EXPECT_EQ(lines.constLast(), QStringLiteral("ORDER BY \"ID\""));
    EXPECT_EQ(lines.at(lines.size() - 2), orderBy);
    EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral("/* Clausula WHERE */"));
    EXPECT_TRUE(lista.active());
    // A lost parameter would be null, and a comparison with null selects no row at all.
    EXPECT_EQ(lista.recordCount(), 2); // the parameter kept its value
    EXPECT_EQ(lista.fieldByName(QStringLiteral("ID")).asInteger(), 1);
}

} // namespace
