/*
 * Drives the data-bound widgets against a live db::Query and checks both ends of the binding. A
 * value goes from a row of the query to the screen through a ui::DataSource, or straight through a
 * ui::DataSetModel, and typed text goes back into the field when the row is posted or the edit is
 * left. The fixture's query keeps its posted rows in its cache, so the tests look at the query and
 * not at the table. A refusal raised inside a widget does not come out as an exception: it reaches
 * the handler that SetUp installs, which collects the messages in errors.
 */
#include "memory_database.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QVBoxLayout>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order of declaration, so q goes before m_db, the database it
// reads. Keep that order when adding members.
class DataControlsTest : public ::testing::Test
{
protected:
    // The two rows differ in size on purpose of the checks below: 1.5 stays under the colour
    // threshold of 100, while 2000 passes it and is long enough to need a thousands separator.
    void SetUp() override
    {
        m_db.exec(QStringLiteral(
            "CREATE TABLE MERVA.ITEM (ID INTEGER PRIMARY KEY, NOME VARCHAR2(20), VALOR REAL)"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA.ITEM VALUES (1, 'um', 1.5)"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA.ITEM VALUES (2, 'dois', 2000)"));
        // The constant column gives the rows a box to tick that has no place in the table. The
        // order matters too: without explicit columns the model numbers them sel 0, id 1, nome 2,
        // valor 3.
        q.setSqlText(QStringLiteral("select 0 sel, id, nome, valor from merva.item order by id"));
        q.setCachedUpdates(true);
        // Update, insert and delete are bare SQL comments, so the rows can be edited and posted in
        // the cache with no statement that would change the table.
        q.setUpdateObject(
            {QStringLiteral("/* nada */"), QStringLiteral("/* nada */"), QStringLiteral("/* nada */")});
        ui::setExceptionHandler([this](const std::exception& e) { errors << platform::messageOf(e); });
    }
    // The handler captures the fixture, which is destroyed after each test, so it has to be taken
    // out here or it would point to a dead object.
    void TearDown() override { ui::setExceptionHandler({}); }

    MemoryDatabase m_db;
    db::Query q;
    QStringList errors;
};

TEST_F(DataControlsTest, ModelFollowsTheDataSetThroughOpenInsertAndDelete)
{
    // The model is attached while the query is still closed, and the tester is attached before the
    // opening, so that it watches the opening as well as the later inserts and deletes. Its fatal
    // mode stops the run at the first inconsistent signal.
    ui::DataSetModel model(nullptr, &q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    q.open();
    q.fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("#,0.00"));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 4);
    // The pattern is written with a comma for thousands and a point for decimals, but the text
    // comes out the other way round: 2000 reads 2.000,00.
    EXPECT_EQ(model.data(model.index(1, 3), Qt::DisplayRole).toString(), QStringLiteral("2.000,00"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("NOME"));
    // The row being inserted counts as a model row before it is posted: 2 becomes 3, and cancel
    // brings it back to 2.
    q.append();
    EXPECT_EQ(model.rowCount(), 3);
    q.cancel();
    EXPECT_EQ(model.rowCount(), 2);
    q.first();
    // With cached updates the removed row leaves the model at once, although no delete has been
    // applied.
    q.remove();
    EXPECT_EQ(model.rowCount(), 1);
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataControlsTest, TickPostsAtOnceAndARefusedTickIsUndone)
{
    // Refuses the row with ID 2 only, so the same action can be seen to succeed on model row 0 and
    // fail on model row 1.
    q.beforePost = [](db::DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("ID")).asInteger() == 2)
            throw platform::Error(QStringLiteral("Manifesto sem tipo de carga"));
    };
    ui::DataSetModel model(nullptr, &q);
    model.setColumns(
        {{.fieldName = QStringLiteral("SEL"), .tick = true}, {.fieldName = QStringLiteral("NOME")}});
    q.open();
    // One setData call puts the row into edit, stores the tick and posts it. That is why the state
    // is already Browse on the next line, with the change waiting in the cache.
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(q.updatesPending());

    // The post of this row throws inside the model. The model hands the error to the handler,
    // cancels the edit and returns false, so the box reads unchecked again and the row is not left
    // in edit.
    EXPECT_FALSE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Manifesto sem tipo de carga")});
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The tick column keeps the width of its box whenever the rows come again (a reset would give it
// the header's default 100 pixels).
TEST_F(DataControlsTest, ATickColumnIsAsNarrowAsItsBoxAfterEveryReopening)
{
    ui::DataSource source(nullptr, &q);
    ui::DBGrid grid;
    grid.setDataSource(&source);
    grid.dataModel()->setColumns({{.fieldName = QStringLiteral("SEL"), .title = QString(QChar(0x2713)), .tick = true},
                                  {.fieldName = QStringLiteral("NOME"), .title = QStringLiteral("Nome")}});
    grid.show();
    // The second pass is the real reopening: the columns were already laid out once and the rows
    // come again.
    for (int vez = 0; vez < 2; ++vez) {
        q.close();
        q.open();
        // Gives work that was queued by the opening a chance to run before the width is measured.
        QCoreApplication::processEvents();
        // The upper bound lies well under the header's default of 100, so a lost width fails here.
        // The lower bound is the header's own size hint, below which the title would be cut.
        EXPECT_LE(grid.columnWidth(0), 48) << vez;
        EXPECT_GE(grid.columnWidth(0), grid.horizontalHeader()->sectionSizeHint(0)) << vez;
    }
}

TEST_F(DataControlsTest, AForegroundRuleColoursCellsByTheirRowAndColumnsGoByTheirNames)
{
    ui::DataSetModel model(nullptr, &q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The column names differ from the field names, so a lookup that went by field would not find
    // them.
    ui::DataSetModel::ColumnDef id;
    id.fieldName = QStringLiteral("ID");
    id.name = QStringLiteral("colId");
    ui::DataSetModel::ColumnDef nome;
    nome.fieldName = QStringLiteral("NOME");
    nome.name = QStringLiteral("colNome");
    model.setColumns({id, nome});
    q.open();
    EXPECT_EQ(model.columnNamed(QStringLiteral("colNome")), 1);
    // An unknown name and an empty one both give -1, so callers have to check the result before
    // using it as a column.
    EXPECT_EQ(model.columnNamed(QStringLiteral("colOutra")), -1);
    EXPECT_EQ(model.columnNamed(QString()), -1);
    // With no rule set the role gives an invalid variant, which leaves the colour to the view.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());

    QList<int> changedRoles;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&changedRoles](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         changedRoles = roles;
                     });
    // VALOR is not among the model's two columns. The rule reads it from the query by its field
    // index, which is unrelated to the column number the rule receives.
    const int valor = q.fieldByName(QStringLiteral("VALOR")).index();
    model.setForegroundRule([this, valor](int row, int column) {
        // An invalid QColor means no colour for this cell, and the model turns it into an invalid
        // variant.
        if (column == 1)
            return QColor();
        // The value comes from the row asked about, not from the one under the cursor: row 0 holds
        // 1.5 and turns blue, row 1 holds 2000 and turns red.
        return q.rowValueAt(row, valor).toDouble() > 100 ? QColor(Qt::red) : QColor(Qt::blue);
    });
    // Setting a rule announces a change of the foreground role alone, so views repaint without
    // taking the data as changed.
    EXPECT_EQ(changedRoles, QList<int>{Qt::ForegroundRole});
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ForegroundRole).isValid());
}

// Checks both directions: moving the query selects the grid row, and selecting a grid row moves
// the query.
TEST_F(DataControlsTest, GridAndCursorMoveTogether)
{
    ui::DataSource source(nullptr, &q);
    ui::DBGrid grid;
    grid.setDataSource(&source);
    q.open();
    q.last();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    grid.setCurrentIndex(grid.dataModel()->index(0, 1));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
}

TEST_F(DataControlsTest, TypingEditsTheRowAndTheTextIsWrittenOnPost)
{
    ui::DataSource source(nullptr, &q);
    ui::DBEdit edit;
    // The case is applied while typing, so the box already reads ABC before anything is written to
    // the field.
    edit.setCharCase(ui::DBEdit::CharCase::Upper);
    edit.setDataSource(&source);
    edit.setDataField(QStringLiteral("NOME"));
    q.open();
    EXPECT_EQ(edit.text(), QStringLiteral("um"));
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    // The first key typed puts the row into edit through the source. The text stays in the widget,
    // marked as modified, until the post collects it.
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    EXPECT_EQ(edit.text(), QStringLiteral("ABC"));
    EXPECT_TRUE(edit.modified());
    q.post();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("ABC"));
    // Moving to another row reloads the widget from that row, replacing the text just posted.
    q.next();
    EXPECT_EQ(edit.text(), QStringLiteral("dois"));

    // On an empty data set, the first key typed inserts the row.
    db::Query empty;
    // The false condition gives a result with a text column and no rows.
    empty.setSqlText(QStringLiteral("select ' ' texto from dual where 1 = 0"));
    empty.setCachedUpdates(true);
    empty.open();
    ui::DataSource emptySource(nullptr, &empty);
    ui::DBEdit typed;
    typed.setDataSource(&emptySource);
    typed.setDataField(QStringLiteral("TEXTO"));
    QTest::keyClicks(&typed, QStringLiteral("x"));
    EXPECT_EQ(empty.state(), db::DataSetState::Insert);
}

TEST_F(DataControlsTest, EditsShowAndTakeValuesAsTheirFieldsShowThemAndTypeThroughTheirMasks)
{
    // Each case types digitado and then checks two things: gravado, the value the field holds
    // after the post, and mostrado, the text the edit shows for it. In 7.250,5 the point groups
    // thousands and the comma marks decimals, so 7250.5 is stored and comes back as 7.250,50. A
    // mask without a save flag stores its literals, 84010000 becoming 84010-000, while a flag of 0
    // stores the digits alone and puts the punctuation back for display. An emptied edit stores
    // NULL and shows the mask's blanks.
    const struct
    {
        const char* campo;
        const char* formato; // display format
        const char* mascara; // edit mask
        const char* digitado;
        QVariant gravado;
        const char* mostrado;
    } casos[] = {
        {"VALOR", ",0.00", "", "1000,00", 1000.0, "1.000,00"},
        {"VALOR", ",0.00", "", "7.250,5", 7250.5, "7.250,50"},
        {"VALOR", ",0.000", "", "167000", 167000.0, "167.000,000"},
        {"ID", "000", "", "001", 1.0, "001"},
        {"NOME", "", "00000-000", "84010000", QStringLiteral("84010-000"), "84010-000"},
        {"NOME", "", "00000-000", "84010-000", QStringLiteral("84010-000"), "84010-000"},
        {"NOME", "", "00.000.000/0000-00;0;_", "47382915000172", QStringLiteral("47382915000172"),
         "47.382.915/0001-72"},
        {"NOME", "", "00000-000", "", QVariant(), "_____-___"},
    };
    // The cursor stays on the first row throughout, so each case starts from what earlier cases
    // posted there.
    q.open();
    ui::DataSource source(nullptr, &q);
    for (const auto& c : casos) {
        db::Field& campo = q.fieldByName(QLatin1String(c.campo));
        campo.setDisplayFormat(QLatin1String(c.formato));
        campo.setEditMask(QLatin1String(c.mascara));
        // A new edit for each case binds to the format and mask just set and carries no text over
        // from the case before.
        ui::DBEdit edit;
        edit.setDataSource(&source);
        edit.setDataField(QLatin1String(c.campo));
        edit.setFocus();
        // The typed text has to replace the shown value; without the selection it would be mixed
        // into it.
        edit.selectAll();
        // An empty string sends no key at all and would leave the row untouched, so clearing is
        // done with Delete on the selected text.
        if (*c.digitado)
            QTest::keyClicks(&edit, QLatin1String(c.digitado));
        else
            QTest::keyClick(&edit, Qt::Key_Delete);
        q.post();
        EXPECT_EQ(campo.value(), c.gravado) << c.digitado;
        EXPECT_EQ(edit.displayText(), QLatin1String(c.mostrado)) << c.digitado;
        // The same fields come back in later cases, so format and mask are taken off again after
        // each one.
        campo.setDisplayFormat(QString());
        campo.setEditMask(QString());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DataControlsTest, AMaskedEditIsFilledFromItsFirstBlankWhereverTheCursorStands)
{
    // The 0 flag stores only what was typed and the 1 flag stores the literals too: 17122026103000
    // becomes 17/12/2026 10:30:00. The > sign raises the letters, so abc1d23 is stored as ABC1D23.
    const struct
    {
        const char* mascara;
        const char* digitado;
        QVariant gravado;
    } casos[] = {
        {"00000-000", "01001000", QStringLiteral("01001-000")},
        {"00.000.000/0000-00;0;_", "47382915000172", QStringLiteral("47382915000172")},
        {">LLL0A00;0;_", "abc1d23", QStringLiteral("ABC1D23")},
        {"!99/99/0000 99:99:99;1;_", "17122026103000", QStringLiteral("17/12/2026 10:30:00")},
    };
    // Arriving with Tab (the Enter rule moves on the same way), the cursor at the end of the
    // blanks, or clicked into their middle.
    enum class Chegada { Tab, Fim, Meio };
    q.open();
    ui::DataSource source(nullptr, &q);
    db::Field& campo = q.fieldByName(QStringLiteral("NOME"));
    // The loop clears the field directly, which needs a row in edit. Each round therefore posts
    // and goes back into edit for the next one.
    q.edit();
    for (const auto& c : casos) {
        for (const Chegada chegada : {Chegada::Tab, Chegada::Fim, Chegada::Meio}) {
            SCOPED_TRACE(std::string(c.mascara) + " " + std::to_string(int(chegada)));
            campo.setEditMask(QLatin1String(c.mascara));
            // Leaves the mask with blanks only, so the first blank is also its first place.
            campo.clear();
            // The window owns its widgets and dies at the end of the round, so the bound edit is
            // gone before source and q.
            QWidget janela;
            auto* antes = new QLineEdit(&janela);
            auto* edit = new ui::DBEdit(&janela);
            auto* layout = new QVBoxLayout(&janela);
            layout->addWidget(antes);
            layout->addWidget(edit);
            edit->setDataSource(&source);
            edit->setDataField(QStringLiteral("NOME"));
            janela.show();
            // Key focus needs an active window; without it the Tab and the hasFocus check would
            // not work.
            QApplication::setActiveWindow(&janela);
            antes->setFocus();
            if (chegada == Chegada::Tab) {
                QTest::keyClick(antes, Qt::Key_Tab);
            } else {
                // Focus comes first and the cursor is placed after it, as a click would do. For
                // the nine characters of _____-___ the end is position 9 and the middle is 4.
                edit->setFocus(Qt::MouseFocusReason);
                edit->setCursorPosition(chegada == Chegada::Fim ? edit->displayText().size()
                                                                : edit->displayText().size() / 2);
            }
            ASSERT_TRUE(edit->hasFocus());
            QTest::keyClicks(edit, QLatin1String(c.digitado));
            // The edit still has the focus here, so the post itself has to fetch the typed text.
            q.post();
            EXPECT_EQ(campo.value(), c.gravado);
            q.edit();
        }
    }
    // The last round left the row in edit; this drops that edit.
    q.cancel();
    campo.setEditMask(QString());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A masked cell left blank or partly typed does not hold the keys that leave it: what is typed
// next goes to the cell the key moved to, never into the mask.
TEST_F(DataControlsTest, KeysLeaveAnIncompleteMaskedCellAndTheNextTextGoesOn)
{
    // The CPF mask does not save literals, so a partial 123 is stored as just 123 and an untouched
    // mask as NULL. Tab and Backtab go to the neighbouring column, while Return keeps the current
    // cell.
    const struct
    {
        Qt::Key sai;
        const char* cpf; // typed before leaving
        const char* destino; // the column that receives the next text
        QVariant cpfGravado;
    } casos[] = {
        {Qt::Key_Tab, "", "NOME", QVariant()},
        {Qt::Key_Tab, "123", "NOME", QStringLiteral("123")},
        {Qt::Key_Backtab, "", "ID", QVariant()},
        {Qt::Key_Return, "4", "CPF", QStringLiteral("4")},
    };
    db::Query linhas;
    // NOME is read twice, once under the alias CPF, which gives two separate text fields, one to
    // mask and one to leave plain.
    linhas.setSqlText(QStringLiteral("SELECT ID, NOME CPF, NOME FROM MERVA.ITEM ORDER BY ID"));
    linhas.setCachedUpdates(true);
    linhas.setUpdateObject({QStringLiteral("/* nada */"), QStringLiteral("/* nada */"), QStringLiteral("/* nada */")});
    linhas.open();
    linhas.fieldByName(QStringLiteral("CPF")).setEditMask(QStringLiteral("000.000.000-00;0;_"));
    ui::DataSource source(nullptr, &linhas);
    ui::DBGrid grid;
    grid.setDataSource(&source);
    QList<ui::DataSetModel::ColumnDef> colunas;
    // The columns are named after their fields, which lets coluna() find a position by the names
    // used in the cases.
    for (const char* campo : {"ID", "CPF", "NOME"})
        colunas.append({.fieldName = QLatin1String(campo), .editable = true, .name = QLatin1String(campo)});
    grid.dataModel()->setColumns(colunas);
    grid.show();
    QApplication::setActiveWindow(&grid);
    const auto coluna = [&grid](const QString& nome) { return grid.dataModel()->columnNamed(nome); };
    const int cpf = coluna(QStringLiteral("CPF"));
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cpf) + " " + std::to_string(int(c.sai)));
        linhas.first();
        linhas.edit();
        // Every case starts from a NULL CPF and the name um, whatever the one before it posted.
        linhas.fieldByName(QStringLiteral("CPF")).clear();
        linhas.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("um"));
        linhas.post();
        grid.setCurrentIndex(grid.dataModel()->index(0, cpf));
        grid.edit(grid.currentIndex());
        // The grid makes the cell editor itself, so the test reaches it as the widget that has the
        // focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QLatin1String(c.cpf));
        QTest::keyClick(editor, c.sai);
        EXPECT_EQ(linhas.fieldByName(QStringLiteral("CPF")).value(), c.cpfGravado);
        const int destino = coluna(QLatin1String(c.destino));
        // Return stores the partial text but stays on the CPF cell, so there is no next editor to
        // type into.
        if (c.sai == Qt::Key_Return) {
            EXPECT_EQ(grid.currentIndex().column(), cpf);
            continue;
        }
        EXPECT_EQ(grid.currentIndex().column(), destino);
        // Backtab ends on ID, where the name typed below would not fit a numeric field.
        if (destino != coluna(QStringLiteral("NOME")))
            continue;
        auto* proximo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(proximo, nullptr);
        // If the masked editor were still the one with focus, the text below would go into the
        // mask.
        ASSERT_NE(proximo, editor);
        proximo->selectAll();
        // The digits 1 and 2 would fit blanks of the CPF mask, so keys going to the wrong cell
        // would show in the CPF check below.
        QTest::keyClicks(proximo, QStringLiteral("Fulano 12"));
        QTest::keyClick(proximo, Qt::Key_Return);
        QCoreApplication::processEvents(); // Qt commits a complete cell after the key
        EXPECT_EQ(linhas.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Fulano 12"));
        EXPECT_EQ(linhas.fieldByName(QStringLiteral("CPF")).value(), c.cpfGravado);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Leaving an edit whose text is refused says why and shows the stored value again; the text is
// kept only while the user is still in the edit (a refused post).
TEST_F(DataControlsTest, ARefusedTextGivesWayToTheStoredValueWhenTheEditIsLeft)
{
    m_db.exec(QStringLiteral("CREATE TABLE MERVA.PRAZO (ID INTEGER PRIMARY KEY, VENCIMENTO DATE, VALOR NUMBER)"));
    m_db.exec(QStringLiteral("INSERT INTO MERVA.PRAZO VALUES (1, TO_DATE('20/12/2026', 'DD/MM/YYYY'), 10)"));
    db::Query prazo;
    prazo.setSqlText(QStringLiteral("select id, vencimento, valor from merva.prazo"));
    prazo.setCachedUpdates(true);
    prazo.setUpdateObject({QStringLiteral("/* nada */"), QStringLiteral("/* nada */"), QStringLiteral("/* nada */")});
    ui::DataSource source(nullptr, &prazo);
    // Declared after prazo and source, so the window and its bound edits are destroyed first.
    QWidget janela;
    auto* data = new ui::DBDateEdit(&janela);
    auto* valor = new ui::DBEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    auto* layout = new QVBoxLayout(&janela);
    for (QWidget* w : std::initializer_list<QWidget*>{data, valor, outro})
        layout->addWidget(w);
    data->setDataSource(&source);
    data->setDataField(QStringLiteral("VENCIMENTO"));
    valor->setDataSource(&source);
    valor->setDataField(QStringLiteral("VALOR"));
    prazo.open();
    janela.show();
    QApplication::setActiveWindow(&janela);
    // The first two texts cannot be stored, as there is no 31 February and 12a is not a number, so
    // the old value comes back. The third is accepted and stays.
    const struct
    {
        ui::DBEdit* edit;
        const char* digitado;
        const char* mostrado; // after leaving
    } casos[] = {
        {data, "31/02/2027", "20/12/2026"},
        {valor, "12a", "10"},
        {data, "05/01/2027", "05/01/2027"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        // Cleared for each case so that the count below covers one refusal only.
        errors.clear();
        c.edit->setFocus();
        c.edit->selectAll();
        QTest::keyClicks(c.edit, QLatin1String(c.digitado));
        // Leaving the edit is enough to have the text checked and written; no post happens in the
        // loop.
        outro->setFocus();
        EXPECT_EQ(c.edit->text(), QLatin1String(c.mostrado));
        // Equal texts mean the input was accepted and no message is due; a replaced text must come
        // with exactly one.
        EXPECT_EQ(errors.size(), QLatin1String(c.mostrado) == QLatin1String(c.digitado) ? 0 : 1);
    }
    // The refused texts left nothing behind: the post stores the accepted date, and VALOR is still
    // 10.
    prazo.post();
    EXPECT_EQ(prazo.fieldByName(QStringLiteral("VENCIMENTO")).asDateTime().date(), QDate(2027, 1, 5));
    EXPECT_EQ(prazo.fieldByName(QStringLiteral("VALOR")).asFloat(), 10.0);
}

TEST_F(DataControlsTest, DateEditTypesADateOnlyAndWritesPicksAtOnce)
{
    m_db.exec(QStringLiteral("CREATE TABLE MERVA.PRAZO (ID INTEGER PRIMARY KEY, VENCIMENTO DATE)"));
    m_db.exec(QStringLiteral(
        "INSERT INTO MERVA.PRAZO VALUES (1, TO_DATE('20/12/2026 15:30', 'DD/MM/YYYY HH24:MI'))"));
    db::Query prazo;
    prazo.setSqlText(QStringLiteral("select id, vencimento from merva.prazo"));
    prazo.setCachedUpdates(true);
    prazo.setUpdateObject(
        {QStringLiteral("/* nada */"), QStringLiteral("/* nada */"), QStringLiteral("/* nada */")});
    ui::DataSource source(nullptr, &prazo);
    ui::DBDateEdit edit;
    edit.setDataSource(&source);
    edit.setDataField(QStringLiteral("VENCIMENTO"));
    prazo.open();
    // This reference is used across all the edits, posts and cancels below, so each check reads
    // the field's current value.
    const db::Field& vencimento = prazo.fieldByName(QStringLiteral("VENCIMENTO"));
    EXPECT_EQ(edit.text(), QStringLiteral("20/12/2026")) << "the time part is not shown";

    // Typed: written when written out, a bad date refused with the field untouched.
    struct Caso
    {
        const char* digitado;
        QDate esperado;
        bool recusado;
    };
    // The cases build on each other: the refused 31/02/2027 expects 5 January because the case
    // before it stored that date. 5/1/2027 shows that leading zeros are not needed, and an empty
    // text stores NULL.
    for (const Caso& c :
         {Caso{"05/01/2027", QDate(2027, 1, 5), false}, Caso{"5/1/2027", QDate(2027, 1, 5), false},
          Caso{"31/02/2027", QDate(2027, 1, 5), true}, Caso{"", QDate(), false}}) {
        SCOPED_TRACE(c.digitado);
        errors.clear();
        edit.selectAll();
        if (*c.digitado)
            QTest::keyClicks(&edit, QLatin1String(c.digitado));
        else
            QTest::keyClick(&edit, Qt::Key_Backspace);
        if (c.recusado) {
            // Here the test itself calls post, so the error comes straight to it and not to the
            // handler.
            EXPECT_THROW(prazo.post(), platform::Error);
            // The refused text is still marked as a pending change of the edit, so the mark is
            // taken off before the row is cancelled.
            edit.link().setModified(false);
            prazo.cancel();
        } else {
            prazo.post();
        }
        // A NULL field is compared as an invalid QDate, the value the empty case expects.
        EXPECT_EQ(vencimento.isNull() ? QDate() : vencimento.asDateTime().date(), c.esperado);
    }

    // Today, a calendar pick and clearing go into the field at once, without a post.
    edit.setToday();
    EXPECT_EQ(vencimento.asDateTime().date(), QDate::currentDate());
    // The row is still in edit, which shows that the date went into the field without a post.
    EXPECT_EQ(prazo.state(), db::DataSetState::Edit);
    edit.showCalendar();
    auto* calendario = edit.findChild<QCalendarWidget*>(QStringLiteral("calendario"));
    ASSERT_TRUE(calendario);
    // Raising the calendar's signal stands in for a mouse click on a day.
    Q_EMIT calendario->clicked(QDate(2027, 3, 1));
    EXPECT_EQ(vencimento.asDateTime().date(), QDate(2027, 3, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("01/03/2027"));
    edit.showCalendar();
    auto* limpar = edit.findChild<QPushButton*>(QStringLiteral("btnLimpar"));
    ASSERT_TRUE(limpar);
    limpar->click();
    EXPECT_TRUE(vencimento.isNull());
    EXPECT_TRUE(edit.text().isEmpty());

    // A locked edit offers nothing.
    prazo.cancel();
    // The cancel above dropped the unposted picks and left the NULL stored by the last typed case,
    // so a date found below could only come from setToday.
    edit.setReadOnly(true);
    edit.setToday();
    EXPECT_TRUE(vencimento.isNull());
    EXPECT_EQ(prazo.state(), db::DataSetState::Browse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DataControlsTest, LookupComboMovesTheListCursor)
{
    // The list has its own query, apart from the row being edited, so choosing an entry can move
    // its cursor without moving q.
    db::Query list;
    list.setSqlText(QStringLiteral("select id, nome from merva.item order by id"));
    list.open();
    ui::DataSource listSource(nullptr, &list);
    ui::DBLookupComboBox combo;
    combo.setListSource(&listSource);
    combo.setKeyField(QStringLiteral("ID"));
    combo.setListField(QStringLiteral("NOME"));
    ASSERT_EQ(combo.count(), 2);
    // Setting the key finds the entry and also puts the list query on that row, so its other
    // fields can be read for the choice.
    combo.setKeyValue(2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("dois"));
    EXPECT_EQ(list.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("dois"));
    EXPECT_EQ(combo.keyValue().toInt(), 2);

    // Bound to a row that cannot be put into edit: the choice is refused and the stored key shows.
    q.open();
    ui::DataSource source(nullptr, &q);
    // Without automatic editing the source will not put a row in browse mode into edit for a
    // widget.
    source.setAutoEdit(false);
    ui::DBLookupComboBox bound;
    bound.setListSource(&listSource);
    bound.setKeyField(QStringLiteral("ID"));
    bound.setListField(QStringLiteral("NOME"));
    bound.setDataSource(&source);
    bound.setDataField(QStringLiteral("ID"));
    // The shared list cursor still stands on dois from the first combo, yet this one shows um,
    // because its text follows the key stored in q.
    ASSERT_EQ(bound.currentText(), QStringLiteral("um"));
    bound.setKeyValue(2);
    EXPECT_EQ(bound.currentText(), QStringLiteral("um"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
}

} // namespace
