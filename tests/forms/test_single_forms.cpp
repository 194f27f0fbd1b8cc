/*
 * Checks the basic window of two form generations: its named controls, Esc as a way to close, and
 * what Enter does in different kinds of control. A descendant template puts the same five controls
 * on either base, so one set of helpers serves both. A test shows the form, gives a control the
 * focus, sends a key and looks at where the focus or the grid's current cell ended up. The form
 * has to be shown before keys are sent, since focus depends on it.
 */
#include "forms/C_Form.h"
#include "forms/C_Form5.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A screen derived from a single-form base, with one control of each kind the Enter rule tells
// apart, in this tab order.
template <typename Base> class Tela : public Base
{
public:
    // Members are initialised in the order they are declared, so query exists before source, which
    // is built from it.
    Tela()
        : edtA(new QLineEdit(this->clientArea())), memo(new QPlainTextEdit(this->clientArea())),
          edtB(new QLineEdit(this->clientArea())), grid(new ui::DBGrid(this->clientArea())),
          tabela(new QTableView(this->clientArea())), query(new db::Query(this)),
          source(new ui::DataSource(this, query))
    {
        auto* layout = new QVBoxLayout(this->clientArea());
        for (QWidget* w :
             {static_cast<QWidget*>(edtA), static_cast<QWidget*>(memo), static_cast<QWidget*>(edtB),
              static_cast<QWidget*>(grid), static_cast<QWidget*>(tabela)})
            layout->addWidget(w);
        // One row of three columns: enough to move sideways in the grid, and wrapping can be told
        // from going down a row.
        query->setSqlText(QStringLiteral("SELECT 1 A, 2 B, 3 C FROM DUAL"));
        query->open();
        grid->setDataSource(source);
        tabela->setModel(new QStandardItemModel(2, 2, this));
    }

    // Counts the call and then passes it on; without the base call the form would not close and
    // the Esc test would fail.
    void B_SairClick() override
    {
        ++sairClicks;
        Base::B_SairClick();
    }

    QLineEdit* edtA;
    QPlainTextEdit* memo;
    QLineEdit* edtB;
    ui::DBGrid* grid;
    QTableView* tabela;
    db::Query* query;
    ui::DataSource* source;
    int sairClicks = 0;
};

// Waits until the window is really on screen, because keys and focus sent earlier could be lost.
template <typename Form> std::unique_ptr<Form> shown()
{
    auto form = std::make_unique<Form>();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

// Makes sure the control took the focus before the key is sent, so a refused focus is not mistaken
// for a wrong key rule.
template <typename Form> void press(Form& form, QWidget* control, Qt::Key key)
{
    control->setFocus();
    ASSERT_EQ(form.focusWidget(), control);
    QTest::keyClick(control, key);
}

class SingleFormTest : public ::testing::Test
{
protected:
    // The descendant opens its query in its constructor, so the database must be up first; as a
    // fixture member it also outlives the forms made in a test.
    TestDatabase database;
};

TEST_F(SingleFormTest, FrameCarriesTheNamedControlsOfEachGeneration)
{
    TF_Single_Form5 atual;
    TF_Single_Form antigo;
    // Looked up by object name through the common QDialog type, since the two generations are
    // separate classes.
    for (QDialog* form : {static_cast<QDialog*>(&atual), static_cast<QDialog*>(&antigo)}) {
        for (const char* name :
             {"Panel_ToolBar", "Bevel_Panel", "Panel_TopToolBar", "ToolBar1", "B_Sair", "PopupMenu3"})
            EXPECT_TRUE(form->findChild<QObject*>(QLatin1String(name))) << name;
        EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("B_Sair"))->text(), QStringLiteral("&Sair"));
    }
    EXPECT_TRUE(atual.findChild<QObject*>(QStringLiteral("Panel_Separator_1")));
    EXPECT_FALSE(antigo.findChild<QObject*>(QStringLiteral("Panel_Separator_1")));
    EXPECT_EQ(atual.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(antigo.B_Sair->toolTip(), QStringLiteral("Cerra la pantalla"));
    EXPECT_EQ(atual.Sair1->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(antigo.Sair1->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(atual.windowTitle(), QStringLiteral("<Inserir um Título>"));

    // A descendant's buttons go before "&Sair", which stays last.
    QToolButton* novo = atual.addToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QString());
    const QList<QAction*> actions = atual.ToolBar1->actions();
    // The toolbar's last action belongs to B_Sair and the one before it to the new button, so the
    // button was inserted and not appended.
    EXPECT_EQ(atual.ToolBar1->widgetForAction(actions.constLast()), atual.B_Sair);
    EXPECT_EQ(atual.ToolBar1->widgetForAction(actions[actions.size() - 2]), novo);
}

// The key is sent to an edit field in one form and to the grid in the other, and in both the
// overridden handler runs exactly once.
TEST_F(SingleFormTest, EscAnywhereRunsTheDescendantsSairHandlerAndCloses)
{
    auto atual = shown<Tela<TF_Single_Form5>>();
    press(*atual, atual->edtB, Qt::Key_Escape);
    EXPECT_EQ(atual->sairClicks, 1);
    EXPECT_FALSE(atual->isVisible());

    auto antigo = shown<Tela<TF_Single_Form>>();
    press(*antigo, antigo->grid, Qt::Key_Escape);
    EXPECT_EQ(antigo->sairClicks, 1);
    EXPECT_FALSE(antigo->isVisible());
}

TEST_F(SingleFormTest, EnterMovesToTheNextControlButStaysInAMemoOfTheCurrentGeneration)
{
    auto atual = shown<Tela<TF_Single_Form5>>();
    press(*atual, atual->edtA, Qt::Key_Return);
    EXPECT_EQ(atual->focusWidget(), atual->memo);
    EXPECT_EQ(atual->sairClicks, 0);

    atual->memo->setPlainText(QStringLiteral("linha"));
    // With the cursor at the end the new line comes after the word; from the start it would give
    // "\nlinha".
    atual->memo->moveCursor(QTextCursor::End);
    press(*atual, atual->memo, Qt::Key_Return);
    EXPECT_EQ(atual->focusWidget(), atual->memo);
    EXPECT_EQ(atual->memo->toPlainText(), QStringLiteral("linha\n"));

    auto antigo = shown<Tela<TF_Single_Form>>();
    antigo->memo->setPlainText(QStringLiteral("linha"));
    press(*antigo, antigo->memo, Qt::Key_Return);
    // The older generation treats a memo like other fields: Enter moves on and adds no line to the
    // text.
    EXPECT_EQ(antigo->focusWidget(), antigo->edtB);
    EXPECT_EQ(antigo->memo->toPlainText(), QStringLiteral("linha"));
}

TEST_F(SingleFormTest, EnterInADataAwareGridWrapsToTheFirstColumnWhileOtherGridsPassTheFocusOn)
{
    auto form = shown<Tela<TF_Single_Form5>>();
    // Starting in column 1, the first Enter goes to column 2, the last, and the second wraps to
    // column 0 of the same row.
    form->grid->setCurrentIndex(form->grid->model()->index(0, 1));
    press(*form, form->grid, Qt::Key_Return);
    EXPECT_EQ(form->grid->currentIndex().column(), 2);
    QTest::keyClick(form->grid, Qt::Key_Enter);
    EXPECT_EQ(form->grid->currentIndex().column(), 0);
    EXPECT_EQ(form->grid->currentIndex().row(), 0);
    EXPECT_EQ(form->focusWidget(), form->grid);

    // A hidden column is passed over.
    form->grid->setColumnHidden(1, true);
    // From column 0 the next one shown is 2, as column 1 is hidden.
    QTest::keyClick(form->grid, Qt::Key_Return);
    EXPECT_EQ(form->grid->currentIndex().column(), 2);
    // With columns 0 and 1 hidden the search comes back round to column 2, so the cell stays and
    // the search still ends.
    form->grid->setColumnHidden(0, true);
    QTest::keyClick(form->grid, Qt::Key_Return);
    EXPECT_EQ(form->grid->currentIndex().column(), 2) << "the only column shown";

    // Not a data-aware grid: Enter leaves it, round to the first control.
    press(*form, form->tabela, Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->edtA);
}

} // namespace
