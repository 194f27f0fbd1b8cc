/*
 * Drives a criteria dialog through its own controls and checks what that does to a list query: its
 * SQL text, the rows it returns and the error dialogs shown. SetUp fills a table and opens the
 * list; a test then passes criteria rows to filtra, which queues a scripted answer and calls
 * Filtro, and while the dialog is up that answer types the rows and clicks OK or Cancel. Answers
 * for modal forms and for error messages have to be queued before the call that uses them. The
 * final test stands apart from the list and covers the buttons and Enter handling of two small
 * filter forms.
 */
#include "forms/C_Filter.h"
#include "forms/C_Filter5.h"
#include "forms/C_FiltroGlobal2.h"
#include "forms/db_ctrl_grid.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Compared with the start of the shown message, so the text must match exactly, including the
// order of \n and \r.
const QString kDataInvalida = QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA");
const QString kErroCriterio = QStringLiteral("Erro no Critério de Seleção!");

// The manifests of one company, ordered by their id: the list query a screen would filter.
const QStringList kListaMdfe{
    QStringLiteral("SELECT * FROM ("),
    QStringLiteral(
        "  SELECT ID_MDFE, SERIE, NUMERO_MDFE, DATA_EMISSAO, TOTAL_VALOR_MERCADORIA_TRANSP VALOR,"),
    QStringLiteral("         INFORMACAO_FISCO INFO"),
    QStringLiteral("  FROM MERVA_FIS.MDFE WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    QStringLiteral(")"),
    QStringLiteral("/* Clausula WHERE */"),
    QStringLiteral("/* Clausula ORDER BY */"),
    QStringLiteral("ORDER BY \"ID_MDFE\" DESC"),
};

// One criteria row as the user writes it in the dialog.
struct Linha
{
    // Left empty, the inserted row keeps its default connector, E.
    QString conector;
    QString campo;
    QString operador;
    QString valor1;
    QString valor2;
};

// A user's choice in a drop-down list.
void escolhe(QComboBox* combo, const QString& texto)
{
    // A text that is not in the list ends only this helper, because a fatal assertion returns from
    // the function it is in; the caller goes on with the earlier choice still selected.
    const int indice = combo->findText(texto);
    ASSERT_GE(indice, 0) << texto.toStdString();
    combo->setCurrentIndex(indice);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand for any handler that listens to it.
    Q_EMIT combo->activated(indice);
}

void digita(QLineEdit* edit, const QString& texto)
{
    // With the old text selected, the first key replaces it. An empty text has no keys to send and
    // would leave the old value standing, hence the Delete key.
    edit->selectAll();
    if (texto.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, texto);
}

// Writes the rows through the dialog's controls. The navigator inserts before the current row,
// so the rows are inserted last first.
void preenche(TF_FiltroGlobal2& dialogo, const std::vector<Linha>& linhas)
{
    // With rows A and B, B goes in first and A then lands above it. Rows already in the dialog
    // stay below the new ones, which the rewriting test relies on.
    for (auto linha = linhas.rbegin(); linha != linhas.rend(); ++linha) {
        dialogo.nbInsert->click();
        if (!linha->conector.isEmpty())
            escolhe(dialogo.DBComboBox3, linha->conector);
        escolhe(dialogo.DBComboBox1, linha->campo);
        // The operator comes before the values because it decides which edits accept typing: NULO
        // locks both, ENTRE opens both and IGUAL only the first. A value meant for a locked edit
        // is skipped.
        escolhe(dialogo.DBComboBox2, linha->operador);
        if (!dialogo.DBEdit1->isReadOnly())
            digita(dialogo.DBEdit1, linha->valor1);
        if (!dialogo.DBEdit2->isReadOnly())
            digita(dialogo.DBEdit2, linha->valor2);
    }
}

// GoogleTest builds a new fixture object for each test, so neither a filtered SQL text nor a
// queued answer carries over from one test to the next.
class FiltroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        struct Mdfe
        {
            int id;
            int empresa;
            const char* serie;
            int numero;
            const char* emissao;
            double valor;
            // A QVariant rather than a string, so that a row can hold a database NULL.
            QVariant info;
        };
        // Row 5 repeats row 1 under company 2, so it turns up in the results if a filter ever
        // loosens the list's own company condition. Row 3 has the one NULL in INFORMACAO_FISCO,
        // which the NULO case looks for. The expected ids in the tests are worked out from these
        // values, so a change here affects them all.
        const Mdfe manifestos[] = {
            {1, 1, "1", 10, "2024-03-01 00:00:00", 100.5, QStringLiteral("Carga D'Água")},
            {2, 1, "1", 20, "2024-03-15 00:00:00", 250, QStringLiteral("Frete normal")},
            {3, 1, "2", 30, "2024-04-01 00:00:00", 1000, QVariant()},
            {4, 1, "3", 40, "2024-04-20 00:00:00", 50, QStringLiteral("Carga seca")},
            {5, 2, "1", 10, "2024-03-01 00:00:00", 100.5, QStringLiteral("Carga D'Água")},
        };
        for (const Mdfe& m : manifestos) {
            db::Params p;
            p.add(QStringLiteral("id")).setValue(m.id);
            p.add(QStringLiteral("empresa")).setValue(m.empresa);
            p.add(QStringLiteral("serie")).setValue(QLatin1String(m.serie));
            p.add(QStringLiteral("numero")).setValue(m.numero);
            p.add(QStringLiteral("emissao"))
                .setValue(QDateTime::fromString(QLatin1String(m.emissao), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            p.add(QStringLiteral("valor")).setValue(m.valor);
            p.add(QStringLiteral("info")).setValue(m.info);
            database.exec(
                QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SERIE, NUMERO_MDFE, "
                               "DATA_EMISSAO, TOTAL_VALOR_MERCADORIA_TRANSP, INFORMACAO_FISCO) "
                               "VALUES (:id, :empresa, :serie, :numero, :emissao, :valor, :info)"),
                p);
        }
        // The text goes in first because it is what names the CODIGO_EMPRESA parameter, and the
        // value must be there before the list is opened.
        lista.setSql(kListaMdfe);
        lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
        lista.open();
    }

    QList<int> ids()
    {
        // Ids are collected in the order of the rows, so comparing them checks the sorting as well
        // as the selection.
        QList<int> result;
        const int coluna = lista.fieldByName(QStringLiteral("ID_MDFE")).index();
        for (int row = 0; row < lista.recordCount(); ++row)
            result << lista.rowValueAt(row, coluna).toInt();
        return result;
    }

    // Runs the filter once with the given rows and answers OK (or Cancel).
    bool filtra(TF_FiltroGlobal2& dialogo, const std::vector<Linha>& linhas, bool ok = true)
    {
        // Queued before Filtro is called, because the lambda runs while the dialog is up. Its
        // captures by reference stay valid as it is used up before this function returns, which
        // the pending count of 0 confirms.
        modals.answer([&](QDialog&) {
            preenche(dialogo, linhas);
            (ok ? dialogo.B_OK : dialogo.B_Cancela)->click();
            return dialogo.result();
        });
        // A refused criterion has to end as a recorded error dialog and return here normally, with
        // dialogo.OK false, so that the caller can go on to inspect the list.
        ui::runGuarded([&] { dialogo.Filtro(lista); });
        EXPECT_EQ(modals.pending(), 0);
        return dialogo.OK;
    }

    // Members are destroyed in reverse order, so the query goes away before the database it was
    // opened on. Keep database declared first.
    TestDatabase database;
    db::Query lista;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
};

// One operator with the values typed for it and the ids it must leave; nome only identifies the
// case in a failure message.
struct CasoOperador
{
    const char* nome;
    Linha linha;
    QList<int> ids; // in the list's order, newest first
};

TEST_F(FiltroTest, EachOperatorFiltersTextNumberAndDateColumnsWithBoundValues)
{
    // Values are decoded as UTF-8 because some hold accented letters, such as D'Água; column and
    // operator names are plain ASCII. The connector stays empty, as a single row needs none.
    const auto L = [](const char* campo, const char* operador, const char* v1 = "", const char* v2 = "") {
        return Linha{QString(), QLatin1String(campo), QLatin1String(operador), QString::fromUtf8(v1),
                     QString::fromUtf8(v2)};
    };
    // Values are typed as a Brazilian user would. VALOR MAIOR 100,5 reads the comma as the decimal
    // sign and gives 3 (1000) and 2 (250); MAIOR IGUAL adds 1, which is exactly 100.5. Blanks
    // around " Carga D'Água " do not prevent the match. ENTRE includes both ends, so 01/03/2024 to
    // 1/4/2024 keeps ids 1 and 3, and a day or month may have one digit. DENTRO splits its value
    // at commas, with or without quotes and blanks around the items.
    const CasoOperador casos[] = {
        {"igual_texto", L("SERIE", "IGUAL", "1"), {2, 1}},
        {"igual_texto_apostrofo", L("INFO", "IGUAL", " Carga D'Água "), {1}},
        {"igual_data", L("DATA_EMISSAO", "IGUAL", "01/04/2024"), {3}},
        {"diferente_numero", L("NUMERO_MDFE", "DIFERENTE", "20"), {4, 3, 1}},
        {"maior_numero_virgula", L("VALOR", "MAIOR", "100,5"), {3, 2}},
        {"maior_igual_numero", L("VALOR", "MAIOR IGUAL", "100,5"), {3, 2, 1}},
        {"menor_data", L("DATA_EMISSAO", "MENOR", "15/03/2024"), {1}},
        {"menor_igual_data", L("DATA_EMISSAO", "MENOR IGUAL", "15/03/2024"), {2, 1}},
        {"iniciado", L("INFO", "INICIADO", "Carga"), {4, 1}},
        {"finalizado", L("INFO", "FINALIZADO", "seca"), {4}},
        {"contendo", L("INFO", "CONTENDO", "ete"), {2}},
        {"entre_datas", L("DATA_EMISSAO", "ENTRE", "01/03/2024", "1/4/2024"), {3, 2, 1}},
        {"entre_numeros", L("NUMERO_MDFE", "ENTRE", "20", "40"), {4, 3, 2}},
        {"dentro_numeros", L("NUMERO_MDFE", "DENTRO", "10, 40"), {4, 1}},
        {"dentro_textos_com_aspas", L("SERIE", "DENTRO", "'2', '3'"), {4, 3}},
        {"dentro_datas", L("DATA_EMISSAO", "DENTRO", "01/03/2024,20/04/2024"), {4, 1}},
        {"nulo", L("INFO", "NULO"), {3}},
    };
    for (const CasoOperador& caso : casos) {
        // The dialog is new for each case but the list is not: from the second case on, the text
        // being filtered already holds the previous WHERE part, which has to be replaced.
        TF_FiltroGlobal2 dialogo;
        EXPECT_TRUE(filtra(dialogo, {caso.linha})) << caso.nome;
        EXPECT_EQ(ids(), caso.ids) << caso.nome;
        EXPECT_EQ(lista.sql().last(), QStringLiteral("ORDER BY \"ID_MDFE\" DESC")) << caso.nome;
        EXPECT_FALSE(lista.sqlText().contains(QStringLiteral("Carga"))) << "values are never in the text";
    }
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(FiltroTest, TheWherePartIsRewrittenEachTimeAndTheOrderByPartStaysLast)
{
    TF_FiltroGlobal2 dialogo;
    ASSERT_TRUE(filtra(dialogo, {{QString(), QStringLiteral("SERIE"), QStringLiteral("IGUAL"),
                                  QStringLiteral("1"), QString()},
                                 {QStringLiteral("OU"), QStringLiteral("NUMERO_MDFE"),
                                  QStringLiteral("IGUAL"), QStringLiteral("40"), QString()}}));
    // The first five lines are the subquery up to its closing parenthesis; the filter's own lines
    // follow it.
    QStringList esperado = kListaMdfe.mid(0, 5);
    esperado << QStringLiteral("/* Clausula WHERE */") << QStringLiteral("WHERE ")
             << QStringLiteral("  \"SERIE\" = :FILTRO_1") << QStringLiteral("OR  \"NUMERO_MDFE\" = :FILTRO_2")
             << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY \"ID_MDFE\" DESC");
    EXPECT_EQ(lista.sql(), esperado);
    // Row 5 also has SERIE 1, but the company condition sits inside the subquery, so an OR in the
    // outer WHERE cannot bring that row back.
    EXPECT_EQ(ids(), QList<int>({4, 2, 1})) << "the list's own parameter keeps company 1";

    // A second run on the same rows replaces the WHERE part instead of adding to it.
    TF_FiltroGlobal2 outro;
    // The source comes first and the target second. The new VALOR row is then inserted above the
    // two copied ones.
    forms::copiaCriterios(*dialogo.Q_Criterio, *outro.Q_Criterio);
    ASSERT_TRUE(filtra(outro, {{QStringLiteral("E"), QStringLiteral("VALOR"), QStringLiteral("MENOR"),
                                QStringLiteral("200"), QString()}}));
    EXPECT_EQ(lista.sql().count(QStringLiteral("/* Clausula WHERE */")), 1);
    // The connector of the first row is not written. SERIE came first in the previous run and had
    // none; now that it is second, its default E appears as AND. The parameters are numbered again
    // from 1 in row order.
    EXPECT_EQ(lista.sql().mid(7, 3), QStringList({QStringLiteral("  \"VALOR\" < :FILTRO_1"),
                                                  QStringLiteral("AND  \"SERIE\" = :FILTRO_2"),
                                                  QStringLiteral("OR  \"NUMERO_MDFE\" = :FILTRO_3")}));
    // AND binds tighter than OR: row 1 passes with VALOR 100.5 and SERIE 1, row 4 through
    // NUMERO_MDFE 40. Row 2 fails because 250 is not below 200.
    EXPECT_EQ(ids(), QList<int>({4, 1}));

    // Without rows the filter goes away.
    TF_FiltroGlobal2 vazio;
    ASSERT_TRUE(filtra(vazio, {}));
    // Everything but index 5, the WHERE marker: with no criteria the marker line is removed too,
    // so a later filter has to put it back.
    QStringList semFiltro = kListaMdfe.mid(0, 5);
    semFiltro << kListaMdfe.mid(6);
    EXPECT_EQ(lista.sql(), semFiltro);
    EXPECT_EQ(ids(), QList<int>({4, 3, 2, 1}));
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(FiltroTest, ATextWithoutTheWhereMarkerGetsItsWherePartBeforeTheOrderByPart)
{
    QStringList sql = kListaMdfe;
    sql.removeAt(5);
    // CODIGO_EMPRESA is not set again after the text changes. The rows expected below show that it
    // keeps the value from SetUp, since comparing with NULL would return none.
    lista.setSql(sql);
    lista.open();
    TF_FiltroGlobal2 dialogo;
    ASSERT_TRUE(filtra(dialogo, {{QString(), QStringLiteral("SERIE"), QStringLiteral("DIFERENTE"),
                                  QStringLiteral("1"), QString()}}));
    EXPECT_EQ(
        lista.sql().mid(5),
        QStringList({QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE "),
                     QStringLiteral("  \"SERIE\" <> :FILTRO_1"), QStringLiteral("/* Clausula ORDER BY */"),
                     QStringLiteral("ORDER BY \"ID_MDFE\" DESC")}));
    EXPECT_EQ(ids(), QList<int>({4, 3}));
}

TEST_F(FiltroTest, FilterParametersNeverTakeTheNameOfOneOfTheList)
{
    QStringList sql = kListaMdfe;
    // Index 3 is the FROM line. The list now uses the name the filter would otherwise give to its
    // first parameter.
    sql[3] = QStringLiteral("  FROM MERVA_FIS.MDFE WHERE CODIGO_EMPRESA = :FILTRO_1");
    lista.setSql(sql);
    lista.paramByName(QStringLiteral("FILTRO_1")).setAsInteger(1);
    lista.open();
    TF_FiltroGlobal2 dialogo;
    ASSERT_TRUE(filtra(dialogo, {{QString(), QStringLiteral("NUMERO_MDFE"), QStringLiteral("IGUAL"),
                                  QStringLiteral("10"), QString()}}));
    // Index 5 is the marker, 6 the WHERE and 7 the first criterion. If it shared the name
    // FILTRO_1, one value would serve both conditions and the company would be compared with 10.
    EXPECT_EQ(lista.sql()[7], QStringLiteral("  \"NUMERO_MDFE\" = :FILTRO_2"));
    EXPECT_EQ(ids(), QList<int>({1}));
}

TEST_F(FiltroTest, BadCriteriaShowTheirMessageAndLeaveTheListAsItWas)
{
    struct Caso
    {
        const char* nome;
        Linha linha;
        // The start of the expected message; more text may follow it.
        QString mensagem;
    };
    // The dates cover a day that does not exist, 31/02, and a partial date with CONTENDO, which is
    // refused because a date column needs a whole date even there. In the DENTRO case, 1 is a good
    // number and x is not, and one bad item is enough to refuse the list.
    const Caso casos[] = {
        {"entre_data_invalida",
         {QString(), QStringLiteral("DATA_EMISSAO"), QStringLiteral("ENTRE"), QStringLiteral("01/03/2024"),
          QStringLiteral("31/02/2024")},
         kDataInvalida},
        {"data_com_like",
         {QString(),
          QStringLiteral("DATA_EMISSAO"),
          QStringLiteral("CONTENDO"),
          QStringLiteral("03/2024"),
          {}},
         kDataInvalida},
        {"numero_invalido",
         {QString(), QStringLiteral("NUMERO_MDFE"), QStringLiteral("IGUAL"), QStringLiteral("dez"), {}},
         // The criterion as typed and why it is refused.
         kErroCriterio + QStringLiteral("\n\"NUMERO_MDFE IGUAL dez\": \"dez\" não é um número.")},
        {"dentro_com_item_invalido",
         {QString(), QStringLiteral("VALOR"), QStringLiteral("DENTRO"), QStringLiteral("1,x"), {}},
         kErroCriterio},
    };
    // Taken once for all cases: they share one list, so each failure has to leave it fit for the
    // next.
    const QStringList antes = lista.sql();
    for (const Caso& caso : casos) {
        const size_t mostrados = dialogs.records().size();
        dialogs.answer(ui::Button::Ok);
        TF_FiltroGlobal2 dialogo;
        EXPECT_FALSE(filtra(dialogo, {caso.linha})) << caso.nome;
        // Exactly one more dialog than before, so an error reported twice fails as well.
        ASSERT_EQ(dialogs.records().size(), mostrados + 1) << caso.nome;
        EXPECT_EQ(dialogs.records().back().kind, ui::DialogKind::Error) << caso.nome;
        // A criterion the database refuses adds the cause on a line of its own.
        EXPECT_TRUE(dialogs.records().back().text.startsWith(caso.mensagem)) << caso.nome;
        EXPECT_EQ(lista.sql(), antes) << caso.nome;
        // The list must still be open with its rows, not just have its old text back.
        EXPECT_TRUE(lista.active()) << caso.nome;
        EXPECT_EQ(ids(), QList<int>({4, 3, 2, 1})) << caso.nome;
    }
}

TEST_F(FiltroTest, ACriterionOnAColumnTheListDoesNotHaveIsAnErrorOfTheCriteria)
{
    dialogs.answer(ui::Button::Ok);
    TF_FiltroGlobal2 dialogo;
    // Rows kept from another list, as a list base copies them in.
    dialogo.Q_Criterio->open();
    // Written straight into the criteria rows, since escolhe can pick only a name that the
    // drop-down list offers.
    dialogo.Q_Criterio->append();
    dialogo.Q_Criterio->fieldByName(QStringLiteral("CAMPO")).setAsString(QStringLiteral("PLACA"));
    dialogo.Q_Criterio->fieldByName(QStringLiteral("VALOR1")).setAsString(QStringLiteral("ABC1234"));
    dialogo.Q_Criterio->post();
    // No rows are typed here: the dialog opens with the PLACA row already in it and OK is clicked
    // at once.
    EXPECT_FALSE(filtra(dialogo, {}));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(dialogs.records()[0].text.startsWith(kErroCriterio));
    EXPECT_EQ(lista.sql(), kListaMdfe);
    EXPECT_EQ(lista.recordCount(), 4);
}

TEST_F(FiltroTest, ATextTheDatabaseRefusesFailsTheTestAndTheListKeepsItsRows)
{
    // The marker after the query's own WHERE: the filter's WHERE cannot follow it.
    lista.setSql(
        {QStringLiteral("SELECT ID_MDFE, SERIE FROM MERVA_FIS.MDFE WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
         QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
         QStringLiteral("ORDER BY ID_MDFE")});
    lista.open();
    const QStringList antes = lista.sql();
    dialogs.answer(ui::Button::Ok);
    TF_FiltroGlobal2 dialogo;
    // The criterion itself is valid, so the failure comes only when the database gets the text
    // with two WHERE parts. By then the list's text has been changed, and both the text and the
    // rows have to be restored.
    EXPECT_FALSE(filtra(dialogo, {{QString(), QStringLiteral("SERIE"), QStringLiteral("IGUAL"),
                                   QStringLiteral("1"), QString()}}));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(dialogs.records()[0].text.startsWith(kErroCriterio + QLatin1Char('\n')));
    EXPECT_TRUE(dialogs.records()[0].text.contains(QLatin1String("ORA-")));
    EXPECT_EQ(lista.sql(), antes);
    // Ascending, unlike the other tests, because this text orders by ID_MDFE without DESC.
    EXPECT_EQ(ids(), QList<int>({1, 2, 3, 4}));
}

TEST_F(FiltroTest, CancelChangesNothing)
{
    TF_FiltroGlobal2 dialogo;
    // The row is filled in completely before Cancel is clicked, so a valid criterion is there to
    // be ignored.
    EXPECT_FALSE(filtra(
        dialogo,
        {{QString(), QStringLiteral("SERIE"), QStringLiteral("IGUAL"), QStringLiteral("1"), QString()}},
        false));
    EXPECT_EQ(lista.sql(), kListaMdfe);
    EXPECT_EQ(lista.recordCount(), 4);
}

TEST_F(FiltroTest, NewRowsTakeTheirDefaultsAndTheOperatorDecidesWhichValuesCanBeTyped)
{
    TF_FiltroGlobal2 dialogo;
    // The checks run inside the scripted answer, while Filtro has the dialog open for this list.
    // They are EXPECT because ASSERT needs a function returning void, and this lambda returns the
    // dialog's result.
    modals.answer([&](QDialog&) {
        dialogo.nbInsert->click();
        EXPECT_EQ(dialogo.DBComboBox3->currentText(), QStringLiteral("E"));
        EXPECT_EQ(dialogo.DBComboBox1->currentText(), QStringLiteral("ID_MDFE")) << "the list's first column";
        EXPECT_EQ(dialogo.DBComboBox2->currentText(), QStringLiteral("IGUAL"));
        EXPECT_FALSE(dialogo.DBEdit1->isReadOnly());
        EXPECT_TRUE(dialogo.DBEdit2->isReadOnly());

        escolhe(dialogo.DBComboBox2, QStringLiteral("ENTRE"));
        EXPECT_FALSE(dialogo.DBEdit2->isReadOnly());
        digita(dialogo.DBEdit1, QStringLiteral("1"));
        digita(dialogo.DBEdit2, QStringLiteral("3"));
        // Going from ENTRE to MAIOR must empty the second value as well as lock it, or a value the
        // operator does not use would stay in the row. The first value is still needed and is
        // kept.
        escolhe(dialogo.DBComboBox2, QStringLiteral("MAIOR"));
        EXPECT_TRUE(dialogo.DBEdit2->isReadOnly());
        EXPECT_TRUE(dialogo.DBEdit2->text().isEmpty());
        EXPECT_EQ(dialogo.DBEdit1->text(), QStringLiteral("1"));
        escolhe(dialogo.DBComboBox2, QStringLiteral("NULO"));
        EXPECT_TRUE(dialogo.DBEdit1->isReadOnly());
        EXPECT_TRUE(dialogo.DBEdit1->text().isEmpty());

        // Posted first, so that the checks read the stored row: cleared values must be NULL there.
        dialogo.Q_Criterio->post();
        EXPECT_TRUE(dialogo.Q_Criterio->fieldByName(QStringLiteral("VALOR1")).isNull());
        EXPECT_TRUE(dialogo.Q_Criterio->fieldByName(QStringLiteral("VALOR2")).isNull());
        dialogo.nbDelete->click();
        EXPECT_TRUE(dialogo.Q_Criterio->isEmpty()) << "deleted without a question";
        return int(QDialog::Rejected);
    });
    dialogo.Filtro(lista);
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(FiltroTest, TheControlGridShowsEveryRowAndAClickMakesARowCurrent)
{
    TF_FiltroGlobal2 dialogo;
    dialogo.Q_Criterio->open();
    for (const char* valor : {"a", "b", "c"}) {
        dialogo.Q_Criterio->append();
        dialogo.Q_Criterio->fieldByName(QStringLiteral("VALOR1")).setAsString(QLatin1String(valor));
        dialogo.Q_Criterio->post();
    }
    dialogo.show();
    // After the appends the last row is current, so the test goes back to the first, where the
    // live panel must be at the top.
    dialogo.Q_Criterio->first();
    QWidget* painel = dialogo.DBCtrlGrid1->panel();
    EXPECT_EQ(dialogo.DBEdit1->text(), QStringLiteral("a"));
    EXPECT_EQ(painel->geometry().top(), 0);

    const int altura = painel->height();
    // The middle of the third row: with a panel 40 high this is y = 100. Only the current row
    // holds the live panel, so another widget has to be found at that point.
    QWidget* terceira = painel->parentWidget()->childAt(QPoint(5, 2 * altura + altura / 2));
    ASSERT_NE(terceira, nullptr);
    ASSERT_NE(terceira, painel);
    QTest::mouseClick(terceira, Qt::LeftButton);
    // recNo counts from 0 here, so the third row is 2.
    EXPECT_EQ(dialogo.Q_Criterio->recNo(), 2);
    EXPECT_EQ(dialogo.DBEdit1->text(), QStringLiteral("c"));
    EXPECT_EQ(painel->geometry().top(), 2 * altura) << "the live controls moved to that row";
}

// The small filter bases: what their buttons give back, and where Enter goes from a memo.
template <typename Base> struct FiltroPequeno : Base
{
    FiltroPequeno() : edit(new QLineEdit(this->clientArea())), memo(new QPlainTextEdit(this->clientArea()))
    {
        auto* layout = new QVBoxLayout(this->clientArea());
        layout->addWidget(edit);
        layout->addWidget(memo);
        // Created last, so it follows the memo in the tab order and gives Enter somewhere to go.
        layout->addWidget(new QLineEdit(this->clientArea()));
    }
    QLineEdit* edit;
    QPlainTextEdit* memo;
};

TEST(FiltroPequenoTest, ButtonsAndTheEnterKey)
{
    FiltroPequeno<TFilter> antigo;
    EXPECT_EQ(antigo.windowTitle(), QStringLiteral("Filter"));
    antigo.show();
    // This OK button does not accept the form, so a caller cannot tell the two buttons apart by
    // result().
    antigo.B_OK->click();
    EXPECT_FALSE(antigo.isVisible());
    EXPECT_EQ(antigo.result(), int(QDialog::Rejected)) << "both buttons only close the form";

    FiltroPequeno<TFilter5> atual;
    EXPECT_EQ(atual.windowTitle(), QStringLiteral("Filter5"));
    atual.show();
    atual.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&atual));
    int saidas = 0;
    // editingFinished is emitted when the edit loses focus or Enter is pressed, so the count shows
    // whether the typed text was completed.
    QObject::connect(atual.edit, &QLineEdit::editingFinished, [&] { ++saidas; });
    atual.edit->setFocus();
    QTest::keyClicks(atual.edit, QStringLiteral("x"));
    // A click made in code does not move the focus by itself, so the form has to take it from the
    // edit; otherwise the last value typed could be missed.
    atual.SpeedButton2->click();
    EXPECT_FALSE(atual.edit->hasFocus());
    EXPECT_EQ(saidas, 1) << "the control being edited is left first";
    EXPECT_EQ(atual.result(), int(QDialog::Accepted));
    // Accepting hid the form, so it is shown again before the other button is tried.
    atual.show();
    atual.SpeedButton1->click();
    EXPECT_EQ(atual.result(), int(QDialog::Rejected));

    for (QDialog* form : {static_cast<QDialog*>(&antigo), static_cast<QDialog*>(&atual)}) {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    antigo.memo->setFocus();
    QTest::keyClick(antigo.memo, Qt::Key_Return);
    // focusWidget answers for its own window, so this holds even though the other form was
    // activated last. Here Enter stays in the memo as a line break.
    EXPECT_EQ(antigo.focusWidget(), antigo.memo);
    EXPECT_EQ(antigo.memo->toPlainText(), QStringLiteral("\n"));
    atual.memo->setFocus();
    QTest::keyClick(atual.memo, Qt::Key_Return);
    // The key is used up by the move: the focus leaves the memo and no line break is added to its
    // text.
    EXPECT_NE(atual.focusWidget(), atual.memo);
    EXPECT_TRUE(atual.memo->toPlainText().isEmpty());
}

} // namespace
