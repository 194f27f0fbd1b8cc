/*
 * Tests the invoice number check, the layout designer and the list of layouts that opens it. The
 * number check needs no database; the other tests share a fixture holding one stored layout, id 3.
 * Designer tests follow the path open, edit, save, then read the stored JSON back with a query of
 * their own, so they judge what reached the table rather than what the form holds. Message and
 * modal answers are queued before the call that triggers them.
 */
#include "edoc_companions/U_LayoutNotaFiscal.h"
#include "edoc_companions/U_LayoutNotaFiscalDetalhe.h"
#include "edoc_companions/U_eDocValidaNumeroNota.h"
#include "edoc_core/relatorios/fontes_nota_formulario.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/scripted_ui.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each row gives the typed text and the message it must cause when 12 is expected. Leading zeros
// and surrounding spaces still count as 12, while empty, different and non-numeric input each have
// their own message.
TEST(ValidaNumeroNota, SoONumeroEsperadoFechaComOk)
{
    const struct
    {
        const char* digitado;
        const char* erro; // nullptr: accepted
    } casos[] = {
        {"0012", nullptr},
        {" 12 ", nullptr},
        {"", "É necessário informar o número da Nota!"},
        {"13", "O Número de Documento informado (13) não corresponde com a Sequencia correta de Numeração das "
               "Notas (12). Por favor, verifique!"},
        {"12a", "'12a' não é um número válido."},
    };
    for (const auto& caso : casos) {
        // A new form and a new dialog script for each row keep result() and the message count from
        // carrying over from the row before.
        TF_eDocValidaNumeroNota form;
        form.v_numero_nota = 12;
        form.Edit1->setText(QString::fromUtf8(caso.digitado));
        ui::ScriptedDialogs dialogos;
        if (caso.erro) {
            dialogos.answer(ui::Button::Ok);
            // A refused number shows one message and then throws Abort, so the dialog never
            // reaches Accepted.
            EXPECT_THROW(form.SpeedButton2Click(), platform::Abort) << caso.digitado;
            ASSERT_EQ(dialogos.records().size(), 1u);
            EXPECT_EQ(dialogos.records()[0].text, QString::fromUtf8(caso.erro));
            EXPECT_NE(form.result(), QDialog::Accepted);
        } else {
            form.SpeedButton2Click();
            EXPECT_EQ(form.result(), QDialog::Accepted) << caso.digitado;
            EXPECT_TRUE(dialogos.records().empty());
        }
    }
}

// Holds one layout with a single field, NOME_DEST from source "nota" at x 10, y 20, as the
// starting state for the designer and list tests.
class DesignerLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_banco.exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (3, 'FORM A', "
            "'{\"versao\": 1, \"campos\": [{\"origem\": \"nota\", \"campo\": \"NOME_DEST\", \"x\": 10, \"y\": 20}]}')"));
    }

    // Queries the table directly instead of asking a form, so unsaved edits cannot make a test
    // pass.
    QString layoutGravado()
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT LAYOUT FROM MERVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 3"));
        q.open();
        return q.fieldByName(QStringLiteral("LAYOUT")).asString();
    }

    TestDatabase m_banco;
};

TEST_F(DesignerLayoutTest, CampoPostoComCliqueNoFormularioEGravado)
{
    TF_LayoutNotaFiscalDetalhe designer;
    ASSERT_TRUE(designer.abrir(3));
    EXPECT_EQ(designer.DBEditDescricao->text(), "FORM A");
    ASSERT_EQ(designer.grdCampos->rowCount(), 1);
    // The preview is already drawn on opening, before any edit.
    EXPECT_FALSE(designer.lblPreview->pixmap().isNull());

    // The click on the preview moves the field selected in the grid, so the row has to be selected
    // first.
    designer.grdCampos->selectRow(0);
    // 3 pixels a millimetre: (150, 90) is 50 mm across, 30 mm down.
    QTest::mouseClick(designer.lblPreview, Qt::LeftButton, {}, QPoint(150, 90));
    EXPECT_TRUE(designer.modificado());
    designer.edLinhas->setValue(7);
    ASSERT_TRUE(designer.gravar());

    // Parses the saved JSON with the layout reader. The field started at 10, 20, so 50 and 30 can
    // only come from the click.
    const LayoutNota lido = lerLayoutNota(layoutGravado().toUtf8());
    EXPECT_EQ(lido.linhasItem, 7);
    ASSERT_EQ(lido.campos.size(), 1u);
    EXPECT_EQ(lido.campos[0].campo, "NOME_DEST");
    EXPECT_NEAR(lido.campos[0].retangulo.x(), 50, 0.1);
    EXPECT_NEAR(lido.campos[0].retangulo.y(), 30, 0.1);
    // A successful save clears the modified mark that the click had set.
    EXPECT_FALSE(designer.modificado());
}

TEST_F(DesignerLayoutTest, FontesOferecemCadaCampoEIncluemONaPosicao)
{
    TF_LayoutNotaFiscalDetalhe designer;
    ASSERT_TRUE(designer.abrir(3));
    ASSERT_EQ(designer.cmbFonte->count(), 3);
    const struct
    {
        const char* pipeline;
        const char* origem;
        const char* campo;
    } fontes[] = {{"RBpp_NotaFiscal", "nota", "VALOR_TOTAL_EXTENSO"},
                  {"RBpp_ItemNota", "item", "DESC_ITEM"},
                  {"RBpp_Imprime_Comprovante_Retencao", "retencao", "VALOR_RETENCAO"}};
    // Picks each source in turn, compares the offered fields, order included, with that source's
    // own list, and adds one field from it.
    for (int i = 0; i < 3; ++i) {
        designer.cmbFonte->setCurrentIndex(i);
        EXPECT_EQ(designer.cmbFonte->currentText(), QLatin1String(fontes[i].pipeline));
        QStringList oferecidos;
        for (int linha = 0; linha < designer.lstCampos->count(); ++linha)
            oferecidos << designer.lstCampos->item(linha)->text();
        EXPECT_EQ(oferecidos, camposFonteLayoutNota(QLatin1String(fontes[i].origem))) << fontes[i].pipeline;
        const auto achados = designer.lstCampos->findItems(QLatin1String(fontes[i].campo), Qt::MatchExactly);
        // Exactly one match is required, so first() is valid and the field added is unambiguous.
        ASSERT_EQ(achados.size(), 1) << fontes[i].campo;
        designer.lstCampos->setCurrentItem(achados.first());
        QTest::mouseClick(designer.B_IncluirCampo, Qt::LeftButton);
    }
    // The stored field plus the three added. New fields go to the end, which is why the loop below
    // reads fontes[i] at position i + 1.
    ASSERT_EQ(designer.grdCampos->rowCount(), 4);
    const LayoutNota layout = designer.layout();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.campos[size_t(i + 1)].origem, QLatin1String(fontes[i].origem));
        EXPECT_EQ(layout.campos[size_t(i + 1)].campo, QLatin1String(fontes[i].campo));
    }
    EXPECT_TRUE(designer.modificado());
    ASSERT_TRUE(designer.gravar());
    EXPECT_EQ(lerLayoutNota(layoutGravado().toUtf8()).campos.back().origem, "retencao");
}

TEST_F(DesignerLayoutTest, AlteracaoDeOutroUsuarioNaoESobrescrita)
{
    TF_LayoutNotaFiscalDetalhe designer;
    ASSERT_TRUE(designer.abrir(3));
    designer.edLinhas->setValue(4);
    // Plays the other user: the row changes after the designer has loaded it and while it holds an
    // unsaved edit.
    m_banco.exec(QStringLiteral("UPDATE MERVA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = '{\"versao\": 1}' "
                                "WHERE ID_LAYOUT_NOTA_FISCAL = 3"));
    ui::ScriptedDialogs dialogos;
    dialogos.answer(ui::Button::Ok);
    // The save has to notice that the stored layout is no longer the one it loaded, show one
    // message and return false. The other user's JSON stays, and the local edit stays marked as
    // modified.
    EXPECT_FALSE(designer.gravar());
    EXPECT_EQ(layoutGravado(), "{\"versao\": 1}");
    EXPECT_TRUE(designer.modificado());

    // Closing asks; Cancel keeps the designer open, No closes without saving.
    dialogos.answer(ui::Button::Cancel);
    // reject() asks about the unsaved edit first and takes the Cancel queued just above.
    designer.reject();
    EXPECT_TRUE(designer.modificado());
    dialogos.answer(ui::Button::No);
    designer.reject();
    EXPECT_FALSE(designer.modificado());
    EXPECT_EQ(dialogos.records().back().text, "Deseja salvar as alterações?");
    // Closing with No drops the edit without writing, so the other user's version is still there.
    EXPECT_EQ(layoutGravado(), "{\"versao\": 1}");
}

} // namespace

namespace {

TEST_F(DesignerLayoutTest, ListaCriaAbreNoDesignerEExclui)
{
    TF_LayoutNotaFiscal lista;
    ASSERT_EQ(lista.grdLayouts->rowCount(), 1);

    ui::ScriptedDialogs dialogos;
    dialogos.answer(ui::Button::Ok);
    // The description is still empty, so this shows the message and adds no row; the count of 2
    // further down relies on that.
    lista.B_NovoClick();
    ASSERT_EQ(dialogos.records().size(), 1u);
    EXPECT_EQ(dialogos.records()[0].text, "É necessário preencher o campo Descrição! Por favor, verifique!");

    QTest::keyClicks(lista.edDescricao, QStringLiteral("nota b"));
    lista.B_NovoClick();
    ASSERT_EQ(lista.grdLayouts->rowCount(), 2);
    // Typed in lower case, stored in upper case. Column 1 holds the description.
    EXPECT_EQ(lista.grdLayouts->item(1, 1)->text(), "NOTA B");
    // The new layout becomes the current one, and the edit and delete calls below act on it.
    const double novo = lista.idAtual();
    EXPECT_GE(novo, 100);

    ui::ScriptedModals modais;
    // The cast is unchecked and holds because B_AlteraClick opens the designer. The description
    // proves it was opened on the new layout, which has no fields yet.
    modais.answer([](QDialog& designer) {
        auto& d = static_cast<TF_LayoutNotaFiscalDetalhe&>(designer);
        EXPECT_EQ(d.DBEditDescricao->text(), "NOTA B");
        EXPECT_EQ(d.grdCampos->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    lista.B_AlteraClick();
    // Without this check the test would also pass if the designer never opened, since the
    // expectations inside the answer would not run.
    EXPECT_EQ(modais.pending(), 0);

    // Deleting asks for confirmation: No keeps both rows, Yes removes the current one and leaves
    // FORM A.
    dialogos.answer(ui::Button::No);
    lista.B_ExcluiClick();
    EXPECT_EQ(lista.grdLayouts->rowCount(), 2);
    dialogos.answer(ui::Button::Yes);
    lista.B_ExcluiClick();
    ASSERT_EQ(lista.grdLayouts->rowCount(), 1);
    EXPECT_EQ(lista.grdLayouts->item(0, 1)->text(), "FORM A");
}

} // namespace
