// The workspace as a carrier's clerk uses it: what is typed is kept, values show and are typed in
// Brazilian formats, masks type postal codes, messages name what the user sees, nothing is cut
// off or moves, and the list stays where the clerk was.

#include "forms/C_FiltroGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/U_NumEdit.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "mdfe/mdfe_pagina_dados.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_pagina_pagamento.h"
#include "mdfe/mdfe_pagina_transporte.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "support/textos_cortados.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QPushButton>
#include <QLayout>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

// Fixture for the tests below: each body starts with the list already open, then usually opens one
// manifest with altera() and works on it in a callback. Dialog answers are armed through modals
// and dialogs before the action that needs them, and what was shown or refused is read back from
// dialogs.records(), mensagens() and erros.
class UsoTest : public MDFeTest
{
protected:
    void SetUp() override { abreLista(); }

    // Reads the column with a fresh SELECT instead of through the list's dataset, so a check on it
    // proves what reached the database and not what a control or an edit buffer holds. The column
    // name is spliced into the SQL because a bind variable cannot stand for an identifier; pass it
    // literals. The id is bound.
    QVariant gravado(int idMdfe, const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID").arg(QLatin1String(coluna)),
                     {{"ID", idMdfe}});
    }

    // Shows a page of the editor (and a sub-page of "Transporte") as a click on its tab does.
    static void mostra(TF_MDFeDetalhe& ed, QWidget* pagina, QWidget* subPagina = nullptr)
    {
        // The sub-page is set on pgcTransporte whatever `pagina` is, so passing one makes sense
        // with tabTransporte. The events are processed at the end so that pending show and layout
        // work is done before a caller measures text or geometry.
        ed.pgcPrincipal->setCurrentWidget(pagina);
        if (subPagina)
            ed.pgcTransporte->setCurrentWidget(subPagina);
        QApplication::processEvents();
    }

    // Opens the payment of manifest 108 (id 8) in the payment editor and runs `passo` on it.
    void abrePagamento(TF_MDFeDetalhe& ed, const std::function<void(TF_PagamentoFreteMDFe_Detalhe&)>& passo)
    {
        // The button sits on the freight payment sub-page, so that page is brought up first. The
        // answer is armed before the click because the click is what opens the dialog.
        mostra(ed, ed.tabTransporte, ed.tabPagamentoFrete);
        modals.answer([&](QDialog& form) {
            QApplication::processEvents();
            // The cast is unchecked: the next dialog to open must be the payment editor. The form
            // is closed with Rejected whatever `passo` did, so a step that changes the payment
            // cancels MainTable itself.
            passo(static_cast<TF_PagamentoFreteMDFe_Detalhe&>(form));
            return int(QDialog::Rejected);
        });
        clica(ed, "B_ModPagFrete");
    }
};

TEST_F(UsoTest, TextLeftInAMemoAtOnceIsAskedAboutAndSaved)
{
    // Both ways out are tried, each with its own text, so the second pass cannot succeed on the
    // value the first one saved.
    for (const bool comEsc : {true, false}) {
        const QString texto = comEsc ? QStringLiteral("Carga lonada - Esc")
                                     : QStringLiteral("Carga lonada - Sair");
        dialogs.answer(ui::Button::Yes);
        altera(8, [&](TF_MDFeDetalhe& ed) {
            mostra(ed, ed.tabObservacao);
            auto* memo = controle<ui::DBMemo>(ed, "mmInformacoesFisco");
            memo->setFocus();
            memo->selectAll();
            // Real key events rather than setting the text, so the memo is left in the state a
            // typing user leaves it in, with the change not yet passed on by a move of the focus.
            QTest::keyClicks(memo, texto);
            // Straight out, the cursor still in the memo.
            if (comEsc)
                QTest::keyClick(memo, Qt::Key_Escape);
            else
                clica(ed, "B_Sair");
        });
        // Guards the back() below, which would be undefined on an empty list. back() picks the
        // latest question, the one belonging to this way out.
        ASSERT_FALSE(dialogs.records().empty()) << comEsc;
        EXPECT_EQ(dialogs.records().back().text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_EQ(gravado(8, "INFORMACAO_FISCO").toString(), texto);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(UsoTest, MoneyAndWeightShowAndAreTypedInBrazilianFormatsAndCodesKeepTheirZeros)
{
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostra(ed, ed.tabTotais);
        EXPECT_EQ(ed.edtValorMerc->text(), QStringLiteral("167.000,00"));
        EXPECT_EQ(ed.edtPesoBruto->text(), QStringLiteral("53.000,000"));
        // Taking the focus must not switch the control to a raw number such as 167000; the clerk
        // edits the same grouped text that was on show.
        ed.edtValorMerc->setFocus();
        EXPECT_EQ(ed.edtValorMerc->text(), QStringLiteral("167.000,00")) << "typed over as it shows";

        // The point groups thousands and the comma starts the decimals. So 7.250,5 is stored as
        // 7250.5 and shown padded as 7.250,50, while 167.000, which has no comma, is one hundred
        // and sixty-seven thousand and not 167 with three decimals.
        const struct
        {
            QString digitado;
            double valor;
            QString mostrado;
        } casos[] = {
            {QStringLiteral("1000,00"), 1000, QStringLiteral("1.000,00")},
            {QStringLiteral("7.250,5"), 7250.5, QStringLiteral("7.250,50")},
            {QStringLiteral("167.000"), 167000, QStringLiteral("167.000,00")},
        };
        for (const auto& c : casos) {
            escreve(ed, "edtValorMerc", c.digitado);
            // The dataset's field and the control's text are checked apart: a control could show
            // the right text over a wrongly parsed value.
            EXPECT_DOUBLE_EQ(manifesto().fieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")).asFloat(), c.valor)
                << c.digitado.toStdString();
            EXPECT_EQ(ed.edtValorMerc->text(), c.mostrado) << c.digitado.toStdString();
        }
        // Weights carry three decimals where money carries two, so 530 becomes 530,000. Read by
        // the grouping rule that text would look like a larger number, but the comma marks it as
        // 530.
        escreve(ed, "edtPesoBruto", QStringLiteral("530"));
        EXPECT_EQ(ed.edtPesoBruto->text(), QStringLiteral("530,000"));

        abrePagamento(ed, [&](TF_PagamentoFreteMDFe_Detalhe& pag) {
            EXPECT_EQ(pag.DBEValorFrete->text(), QStringLiteral("7.100,00"));
            EXPECT_EQ(pag.DBEValorContrato->text(), QStringLiteral("7.100,00"));
            EXPECT_EQ(pag.DBEBanco->text(), QStringLiteral("341"));
            // A bank number is a code, not a quantity. Treated as a number, 001 would come back as
            // 1; the bank's name beside it shows that the lookup found the code with its zeros.
            escreve(pag, "DBEBanco", QStringLiteral("001"));
            EXPECT_EQ(pag.DBEBanco->text(), QStringLiteral("001"));
            EXPECT_EQ(pag.DBT_Banco->text(), QStringLiteral("Banco do Brasil S.A."));
            escreve(pag, "DBEValorFrete", QStringLiteral("7.300,25"));
            EXPECT_EQ(pag.DBEValorFrete->text(), QStringLiteral("7.300,25"));
            // Typing above may have left the payment in edit mode. It is cancelled before the
            // dialog closes so that nothing from this step stays pending in the manifest's editor.
            if (pag.MainTable->inEditOrInsert())
                pag.MainTable->cancel();
        });
        saiSemGravar(ed);
    });
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UsoTest, APostalCodeTypedAsDigitsTakesItsMaskWhileTyped)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        // Eight digits go in without the hyphen. The mask supplies it, so 84010000 reads 84010-000
        // in the control and is stored that way in the field as well.
        escreve(ed, "edtCEPInicial", QStringLiteral("84010000"));
        EXPECT_EQ(controle<ui::DBEdit>(ed, "edtCEPInicial")->text(), QStringLiteral("84010-000"));
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("CEP_INICIAL")).asString(), QStringLiteral("84010-000"));
        escreve(ed, "edtCEPFinal", QStringLiteral("83203000"));
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("CEP_FINAL")).asString(), QStringLiteral("83203-000"));
        // Emptied, the field holds nothing, not the mask's literal.
        escreve(ed, "edtCEPFinal", QString());
        // The field has to be null. A control that passed on its mask would leave a lone hyphen
        // there, which is neither empty nor a postal code.
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("CEP_FINAL")).isNull());
        saiSemGravar(ed);
    });
    EXPECT_TRUE(dialogs.records().empty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(UsoTest, TheFilterKeepsEveryCriterionAndPointsAtTheBadDateUnderTheListsTitles)
{
    // Adds one criterion as a user would: insert a row, pick the field by its title, pick the
    // operator, type the values. The ASSERT inside ends this lambda and not the test, so after a
    // missing title the later checks still run.
    const auto linha = [](TF_FiltroGlobal2& f, const QString& titulo, const char* operador, const QString& v1,
                          const QString& v2 = {}) {
        f.nbInsert->click();
        const int campo = f.DBComboBox1->findText(titulo);
        ASSERT_GE(campo, 0) << titulo.toStdString();
        f.DBComboBox1->setCurrentIndex(campo);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. It is emitted by hand so that whatever the form does on a choice happens here too,
        // for the field and for the operator.
        Q_EMIT f.DBComboBox1->activated(campo);
        const int op = f.DBComboBox2->findText(QLatin1String(operador));
        f.DBComboBox2->setCurrentIndex(op);
        Q_EMIT f.DBComboBox2->activated(op);
        for (auto [edit, texto] : {std::pair{f.DBEdit1, v1}, std::pair{f.DBEdit2, v2}}) {
            // An edit the form holds read-only is skipped, which lets a criterion with one value
            // leave v2 out.
            if (edit->isReadOnly())
                continue;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, texto);
        }
    };
    // The corrected end of the range is worked out from today, so the range from 01/01/2020 takes
    // in manifests issued up to now on whatever day the test runs.
    const QString amanha = QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    dialogs.answer(ui::Button::Ok);
    modals.answer([&](QDialog& dialogo) {
        auto& f = static_cast<TF_FiltroGlobal2&>(dialogo);
        // The combo carries the column name as item data and the grid's title as text; the user is
        // to see the title.
        EXPECT_EQ(f.DBComboBox1->itemText(f.DBComboBox1->findData(QStringLiteral("DATA_EMISSAO"))),
                  QStringLiteral("Emissão"));
        // Inserted before the current row: the second criterion first.
        linha(f, QStringLiteral("Documento"), "MAIOR", QStringLiteral("105"));
        // The end date has the right shape but no such day exists, as February has no 31st. It is
        // the second value that is bad, so the focus is expected in DBEdit2 and not in DBEdit1.
        linha(f, QStringLiteral("Emissão"), "ENTRE", QStringLiteral("01/01/2020"), QStringLiteral("31/02/2099"));
        clica(f, "B_OK");
        EXPECT_TRUE(f.isVisible()) << "the dialog stays open";
        EXPECT_EQ(f.Q_Criterio->recordCount(), 2);
        // recNo() counts from 0. The date criterion was inserted last and before the other, so it
        // is the first row.
        EXPECT_EQ(f.Q_Criterio->recNo(), 0) << "on the row with the bad date";
        EXPECT_EQ(f.focusWidget(), f.DBEdit2);
        EXPECT_EQ(f.DBEdit2->text(), QStringLiteral("31/02/2099"));

        // The bad text is replaced and OK pressed again in the same dialog, which shows that the
        // first criterion outlived the refusal. f.result() then hands back the outcome the form
        // itself set.
        f.DBEdit2->selectAll();
        QTest::keyClicks(f.DBEdit2, amanha);
        clica(f, "B_OK");
        return f.result();
    });
    lista().grdMDFe->setFocus();
    QTest::keyClick(lista().grdMDFe, Qt::Key_F, Qt::ControlModifier);
    // No answer may be left waiting. If the shortcut had opened nothing, the checks inside the
    // callback would not have run and their silence would look like success.
    ASSERT_EQ(modals.pending(), 0);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().text, QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"));
    // MAIOR is strict: manifest 105 has id 5 and is left out, so the list starts at id 6. The date
    // range removes none of the rest.
    EXPECT_EQ(idsListados(), QList<int>({6, 7, 8, 9, 10}));

    // The criteria are offered again, with the titles.
    modals.answer([&](QDialog& dialogo) {
        auto& f = static_cast<TF_FiltroGlobal2&>(dialogo);
        EXPECT_EQ(f.Q_Criterio->recordCount(), 2);
        EXPECT_EQ(f.DBComboBox1->currentText(), QStringLiteral("Emissão"));
        return int(QDialog::Rejected);
    });
    QTest::keyClick(lista().grdMDFe, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(modals.pending(), 0);
}

TEST_F(UsoTest, EachSearchStartsEmptyAndShowsItsColumnsWhole)
{
    // The first search is left with text typed in it and the next one is opened for another
    // subject, so a search word carried over from dialog to dialog would show up there.
    modals.answer([&](QDialog& dialogo) {
        auto& p = static_cast<TF_PesquisaGlobal5&>(dialogo);
        QTest::keyClicks(p.Word_Search, QStringLiteral("SCANIA"));
        return int(QDialog::Rejected);
    });
    lista().btnVeiculo->click();
    modals.answer([&](QDialog& dialogo) {
        auto& p = static_cast<TF_PesquisaGlobal5&>(dialogo);
        QApplication::processEvents();
        EXPECT_TRUE(p.Word_Search->text().isEmpty()) << p.Word_Search->text().toStdString();
        // textosCortados() lists the texts that do not fit. Comparing it with an empty list,
        // rather than asking whether it is empty, makes a failure print the texts that were cut.
        EXPECT_EQ(textosCortados(p), QStringList());
        return int(QDialog::Rejected);
    });
    lista().btnMotorista->click();
    // The manifests' search with their 44-digit access keys: the dialog widens to show them.
    modals.answer([&](QDialog& dialogo) {
        QApplication::processEvents();
        EXPECT_EQ(textosCortados(dialogo), QStringList());
        return int(QDialog::Rejected);
    });
    lista().btnMDFe->click();
    EXPECT_EQ(modals.pending(), 0);
}

TEST_F(UsoTest, EveryScreenShowsItsValuesWholeAtItsDefaultSize)
{
    // The longest amounts a manifest and its payment hold.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET TOTAL_VALOR_MERCADORIA_TRANSP = 9999999999.99, "
                        "TOTAL_PESO_BRUTO_CARGA = 9999999999.999 WHERE ID_MDFE = 8"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_PAGAMENTO_FRETE SET VALOR_TOTAL_FRETE = 9999999999.99, "
                        "VALOR_CONTRATO = 9999999999.99, VALOR_ADIANTAMENTO = 9999999999.99 WHERE ID_MDFE = 8"));
    // The list was opened in SetUp, before the UPDATEs, so it must be read again to show the new
    // amounts.
    lista().B_Localiza->click();
    QApplication::processEvents();
    EXPECT_EQ(textosCortados(lista()), QStringList()) << "lista";
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // The pages are walked by count and not by name, so a tab added later is measured without
        // a change here. A page has to be shown first, since hidden ones have not been laid out at
        // their real size.
        for (int i = 0; i < ed.pgcPrincipal->count(); ++i) {
            mostra(ed, ed.pgcPrincipal->widget(i));
            EXPECT_EQ(textosCortados(ed), QStringList()) << ed.pgcPrincipal->tabText(i).toStdString();
        }
        for (int i = 0; i < ed.pgcTransporte->count(); ++i) {
            mostra(ed, ed.tabTransporte, ed.pgcTransporte->widget(i));
            EXPECT_EQ(textosCortados(ed), QStringList()) << ed.pgcTransporte->tabText(i).toStdString();
        }
        mostra(ed, ed.tabTransporte, ed.tabVeiculo);
        // The CIOT page sits in a further tab control inside the vehicle page, which the two loops
        // above do not turn. It is turned by hand and then put back.
        ed.pgMotorista->setCurrentWidget(ed.tabCiot);
        QApplication::processEvents();
        EXPECT_EQ(textosCortados(ed), QStringList()) << "CIOT";
        ed.pgMotorista->setCurrentWidget(ed.tabMotorista);

        abrePagamento(ed, [&](TF_PagamentoFreteMDFe_Detalhe& pag) {
            // Both payment types, so that both pages show.
            pag.DBLK_TipoPagamento->setKeyValue(1);
            // Setting the key from code does not move the focus out of the control, so the exit
            // handler is called directly.
            pag.DBLK_TipoPagamentoExit();
            for (QWidget* aba : {pag.tabComponentes, pag.tabParcelas}) {
                pag.pgcDetalhes->setCurrentWidget(aba);
                QApplication::processEvents();
                EXPECT_EQ(textosCortados(pag), QStringList()) << aba->objectName().toStdString();
            }
            pag.MainTable->cancel();
        });

        mostra(ed, ed.tabDocumentos);
        modals.answer([&](QDialog& form) {
            QApplication::processEvents();
            EXPECT_EQ(textosCortados(form), QStringList()) << "CT-e";
            return int(QDialog::Rejected);
        });
        clica(ed, "btnAlterarDoc");
        saiSemGravar(ed);
    });
}

TEST_F(UsoTest, NothingMovesWhileTheEditorIsUsed)
{
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // The size is taken before Transporte is shown for the first time, since a page laid out
        // late can ask for more room and make the window grow.
        const QSize tamanho = ed.size();
        mostra(ed, ed.tabTransporte, ed.tabVeiculo);
        EXPECT_EQ(ed.size(), tamanho) << "the first visit to Transporte";
        saiSemGravar(ed);
    });
    altera(9, [&](TF_MDFeDetalhe& ed) {
        const QSize tamanho = ed.size();
        mostra(ed, ed.tabTransporte, ed.tabVeiculo);
        // The boxes' places are recorded after the page is shown and before the tractor is typed,
        // so a difference can come only from filling them.
        QList<QRect> caixas;
        for (ui::DBEdit* e : ed.pnlTransporte->edtVeiculos)
            caixas << e->geometry();

        // A tractor with its two trailers fills three slots.
        escreve(ed, "edtVeiculo", QStringLiteral("701"));
        QApplication::processEvents();
        QList<QRect> preenchidas;
        for (ui::DBEdit* e : ed.pnlTransporte->edtVeiculos)
            preenchidas << e->geometry();
        EXPECT_EQ(preenchidas, caixas) << "vehicle boxes once filled";
        EXPECT_EQ(ed.size(), tamanho);
        saiSemGravar(ed);
    });

    altera(8, [&](TF_MDFeDetalhe& ed) {
        abrePagamento(ed, [&](TF_PagamentoFreteMDFe_Detalhe& pag) {
            // Measured through one lambda so that before and after cover the same controls in the
            // same order. The casts give the braced list a single element type, which the
            // range-for needs.
            const auto geometrias = [&] {
                QList<QRect> g;
                for (QWidget* w : {static_cast<QWidget*>(pag.DBEValorFrete), static_cast<QWidget*>(pag.DBEBanco),
                                   static_cast<QWidget*>(pag.DBEValorContrato), static_cast<QWidget*>(pag.DBLK_TipoPagamento)})
                    g << w->geometry();
                return g;
            };
            const QList<QRect> antes = geometrias();

            const QSize tamanho = pag.size();
            // This answer is armed while the payment dialog's own callback is still running: the
            // component form opens on top of it and closes before the click returns.
            modals.answer([&](QDialog& form) {
                auto& componente = static_cast<TF_DetalhesComponentePagFrete&>(form);
                componente.DBLK_Tipo->setKeyValue(QStringLiteral("01"));
                escreve(componente, "DBEValorComponente", QStringLiteral("100"));
                clica(componente, "B_Grava");
                return int(QDialog::Accepted);
            });
            clica(pag, "B_AddComponente");
            QApplication::processEvents();
            EXPECT_EQ(geometrias(), antes) << "payment fields after a component";
            EXPECT_EQ(pag.size(), tamanho);
            if (pag.MainTable->inEditOrInsert())
                pag.MainTable->cancel();
        });
        saiSemGravar(ed);
    });
}

TEST_F(UsoTest, AValueThatIsRefusedIsNamedByTheCaptionTheUserTypedItAt)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        // An impossible day in the right format, so what is refused is the value and not the way
        // it was typed.
        escreve(ed, "edtDataEmissao", QStringLiteral("31/02/2026 10:00:00"));
        ASSERT_FALSE(erros.isEmpty());
        // The message must carry the caption beside the control and must not carry the column's
        // name, which the clerk has not seen.
        EXPECT_TRUE(erros.back().contains(QStringLiteral("'Data Emissão'"))) << erros.back().toStdString();
        EXPECT_FALSE(erros.back().contains(QStringLiteral("DATA_EMISSAO"))) << erros.back().toStdString();

        mostra(ed, ed.tabTransporte, ed.tabContratante);
        clica(ed, "SpeedButton2");
        auto* grade = controle<ui::DBGrid>(ed, "cxGridContratante");
        digitaNaCelula(*grade, "VALOR_GLOBAL_CONTRATO", QStringLiteral("dez mil"));
        // The date's error is already in the list, so a non-empty list would prove nothing. At
        // least two entries means the grid cell was refused as well.
        ASSERT_GE(erros.size(), 2);
        EXPECT_TRUE(erros.back().contains(QStringLiteral("'Valor Global Contrato'"))) << erros.back().toStdString();
        // The contractors are cancelled first, so that the refused amount is not left pending when
        // the editor is closed.
        ed.Q_Contratante->cancel();
        saiSemGravar(ed);
    });
}

TEST_F(UsoTest, TheListStaysOnTheManifestJustSaved)
{
    QVariant novo;
    modals.answer([&](QDialog&) {
        // The callback ignores the dialog it is given and reaches the editor through the global
        // F_MDFeDetalhe, which must therefore point to the open editor while it runs.
        TF_MDFeDetalhe& ed = *F_MDFeDetalhe;
        // The new key is read while the editor is open, as nothing else tells the test afterwards
        // which row to look for. If it is still null after the click, the callback did not run or
        // the record had no key.
        novo = manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();
        escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
        escreve(ed, "edtCEPInicial", QStringLiteral("80010000"));
        escreve(ed, "edtCEPFinal", QStringLiteral("84010000"));
        auto* carga = controle<ui::DBLookupComboBox>(ed, "cbxTipoCarga");
        carga->setKeyValue(1);
        clica(ed, "B_Grava");
        return int(QDialog::Accepted);
    });
    lista().B_Novo->click();
    ASSERT_FALSE(novo.isNull());
    EXPECT_TRUE(idsListados().contains(novo.toInt()));
    EXPECT_EQ(manifesto().fieldByName(QStringLiteral("ID_MDFE")).value().toInt(), novo.toInt());
    // The dataset's current record and the grid's current row can drift apart, so they are
    // compared directly. Both count from 0.
    EXPECT_EQ(lista().grdMDFe->currentIndex().row(), manifesto().recNo());

    // An altered manifest too.
    altera(7, [&](TF_MDFeDetalhe& ed) { clica(ed, "B_Grava"); });
    EXPECT_EQ(manifesto().fieldByName(QStringLiteral("ID_MDFE")).value().toInt(), 7);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(UsoTest, CountsAndTotalsFollowTheDocumentsWhenTheManifestIsSavedWithoutVisitingTotais)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        // A value typed on "Totais" stays; the weight is still 0.
        mostra(ed, ed.tabTotais);
        // One total is typed and the other left at 0, which sets up both cases: a typed total has
        // to survive the new document, an empty one has to be filled from it.
        escreve(ed, "edtValorMerc", QStringLiteral("1.500,00"));
        mostra(ed, ed.tabDocumentos);
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(mdfe::PaginaDocumentos::AbaCTe);
        modals.answer([&](QDialog& form) {
            clica(form, "chkInformarCTe");
            escreve(form, "edtCTe", QStringLiteral("305"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "btnInserirDoc");
        // Saved straight from the documents page. Totais is not shown again, so the totals cannot
        // depend on a visit to that page to be brought up to date.
        clica(ed, "B_Grava");
    });
    EXPECT_EQ(gravado(9, "TOTAL_QUANTIDADE_CTE").toInt(), 1);
    // The typed 1500 is kept, while the weight goes from 0 to the 530 brought by CT-e 305. Both
    // are read from the database, after the save.
    EXPECT_DOUBLE_EQ(gravado(9, "TOTAL_VALOR_MERCADORIA_TRANSP").toDouble(), 1500);
    EXPECT_DOUBLE_EQ(gravado(9, "TOTAL_PESO_BRUTO_CARGA").toDouble(), 530);
    EXPECT_EQ(texto(9, "TOTAL_PESO_BRUTO_CARGA"), QStringLiteral("530,000"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// Adds keyboard travel to the workspace tests: the key goes to whichever control has the focus, as
// it does for a user.
class TeclasTest : public UsoTest
{
protected:
    // Presses `tecla` in the control with the focus and answers which has it then.
    static QString avanca(Qt::Key tecla)
    {
        QWidget* atual = QApplication::focusWidget();
        // An EXPECT followed by a return, because Google Test's ASSERT macros need a function
        // returning void. With no focus the answer is an empty name, which then fails the caller's
        // comparison.
        EXPECT_TRUE(atual);
        if (!atual)
            return {};
        QTest::keyClick(atual, tecla);
        QApplication::processEvents();
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

TEST_F(TeclasTest, TheGeneralPageIsTypedInReadingOrderAndAPostalCodeFillsFromItsFirstBlank)
{
    // Both postal codes are emptied so that their masks start blank, and the list is read again
    // before the editor opens on the manifest.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET CEP_INICIAL = NULL, CEP_FINAL = NULL WHERE ID_MDFE = 9"));
    lista().B_Localiza->click();
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostra(ed, ed.tabDados);
        ed.edtDataEmissao->setFocus(Qt::TabFocusReason);
        QStringList visitados;
        for (int i = 0; i < 9; ++i)
            visitados << avanca(Qt::Key_Tab);
        // Starting from the issue date, nine Tabs must visit these nine controls in this order. A
        // control added to the page or moved within it changes the list.
        EXPECT_EQ(visitados, QStringList({"edtDataSaida", "lcbModalidade", "lcbTipoEmitente", "DBLookupComboBoxtipo",
                                          "lcbUfInicial", "edtCEPInicial", "lcbUfFinal", "edtCEPFinal",
                                          "cbxTipoCarga"}));

        // Enter from the state into the empty postal code, then the digits.
        ed.lcbUfFinal->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(avanca(Qt::Key_Return), QStringLiteral("edtCEPFinal"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01001000"));
        // The typed code is still in the control, and nothing here moves the focus on. The control
        // is left explicitly so that its value reaches the field before the field is read.
        ui::runGuarded([&] { forms::leaveActiveControl(ed); });
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("CEP_FINAL")).asString(), QStringLiteral("01001-000"));

        // Clicked into the middle of the blanks.
        auto* inicial = ed.pnlDados->edtCEPInicial;
        // A click at the centre would put the cursor in the middle of the blank mask. Digits
        // entered from there would leave the first places empty, so 80010000 has to start at the
        // first blank and give 80010-000.
        QTest::mouseClick(inicial, Qt::LeftButton, {}, inicial->rect().center());
        ASSERT_TRUE(inicial->hasFocus());
        QTest::keyClicks(inicial, QStringLiteral("80010000"));
        ui::runGuarded([&] { forms::leaveActiveControl(ed); });
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("CEP_INICIAL")).asString(), QStringLiteral("80010-000"));
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.records().empty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TeclasTest, AFocusedComboBoxShowsItHasTheFocus)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostra(ed, ed.tabDados);
        auto* combo = ed.pnlDados->lcbModalidade;
        // The focus is parked on another control first, so the first picture surely shows the
        // combo without it.
        ed.edtDataSaida->setFocus();
        QApplication::processEvents();
        const QImage semFoco = combo->grab().toImage();
        combo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Without this check, a combo that failed to take the focus would give two equal pictures
        // and the failure would blame its looks.
        ASSERT_TRUE(combo->hasFocus());
        EXPECT_NE(combo->grab().toImage(), semFoco);
        saiSemGravar(ed);
    });
}

TEST_F(TeclasTest, AltDownOnADateOpensTheCalendarWithTodayAndClearing)
{
    // The list's period: a calendar, not the month one step down; both ends are always given.
    auto* inicial = lista().edtDataInicial;
    const QDate antes = inicial->date();
    inicial->setFocus();
    QTest::keyClick(inicial, Qt::Key_Down, Qt::AltModifier);
    auto* popup = inicial->findChild<QWidget*>(QStringLiteral("popupCalendario"));
    ASSERT_TRUE(popup);
    // Alt+Down by itself must leave the date alone; a plain step down would have changed it.
    EXPECT_EQ(inicial->date(), antes);
    EXPECT_FALSE(popup->findChild<QPushButton*>(QStringLiteral("btnLimpar")));
    popup->findChild<QPushButton*>(QStringLiteral("btnHoje"))->click();
    EXPECT_EQ(inicial->date(), QDate::currentDate());

    // The editor's date and time: the day picked, the time kept.
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostra(ed, ed.tabDados);
        db::Field& saida = manifesto().fieldByName(QStringLiteral("DATA_SAIDA"));
        // The time is noted before the calendar opens. The field is held by reference, so the
        // later reads see its new value.
        const QTime hora = saida.asDateTime().time();
        ed.edtDataSaida->setFocus();
        QTest::keyClick(ed.edtDataSaida, Qt::Key_Down, Qt::AltModifier);
        auto* calendario = ed.edtDataSaida->findChild<QCalendarWidget*>(QStringLiteral("calendario"));
        ASSERT_TRUE(calendario);
        // Emitting clicked() stands in for a mouse click on that day. The calendar supplies a date
        // without a time, so the time in the field has to be joined to it: 01/03/2027 with the old
        // hour.
        Q_EMIT calendario->clicked(QDate(2027, 3, 1));
        EXPECT_EQ(saida.asDateTime(), QDateTime(QDate(2027, 3, 1), hora));
        // The first ten characters are the dd/MM/yyyy part; the time after them is covered by the
        // comparison above.
        EXPECT_EQ(ed.edtDataSaida->text().left(10), QStringLiteral("01/03/2027"));
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

TEST_F(TeclasTest, EscLeavesAFilterFieldAloneAndAsksBeforeTheListCloses)
{
    // Leaving a date or a code with Esc keeps the workspace.
    for (QWidget* campo : {static_cast<QWidget*>(lista().edtDataInicial), static_cast<QWidget*>(lista().edtMotorista)}) {
        // One date and one code stand for the filter fields. In both, Esc has to stop at the field
        // and neither close the list nor bring up the question.
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Escape);
        EXPECT_TRUE(lista().isVisible()) << campo->objectName().toStdString();
    }
    EXPECT_TRUE(dialogs.records().empty()) << mensagens().join(QLatin1Char('\n')).toStdString();

    // From the list itself it asks; No keeps it, Yes closes it.
    lista().grdMDFe->setFocus();
    dialogs.answer(ui::Button::No);
    QTest::keyClick(lista().grdMDFe, Qt::Key_Escape);
    // Exactly one record: the two Esc presses in the filter fields asked nothing, so this question
    // comes from the grid.
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().kind, ui::DialogKind::Confirmation);
    EXPECT_TRUE(lista().isVisible());
    dialogs.answer(ui::Button::Yes);
    QTest::keyClick(lista().grdMDFe, Qt::Key_Escape);
    EXPECT_FALSE(lista().isVisible());
}

TEST_F(UsoTest, DeletingAManifestSentToTheAuthorityIsRefusedBeforeTheQuestion)
{
    vaiPara(2);
    dialogs.answer(ui::Button::Ok);
    lista().B_Exclui->click();
    // The whole list of messages is compared, so this also proves that the delete question was not
    // asked before the refusal or after it.
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! O MDFe 102 já foi transmitido ao fisco e não "
                                                      "pode ser excluído.")});
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = 2")).toInt(), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();

    // One still being typed is asked about.
    vaiPara(9);
    dialogs.answer(ui::Button::No);
    lista().B_Exclui->click();
    EXPECT_EQ(dialogs.records().back().text, QStringLiteral("Deseja excluir registro?"));
}

} // namespace

namespace {

TEST_F(UsoTest, TheFilterOffersTheGridsTitlesAndAnActiveFilterSaysSoAndHowToClearIt)
{
    EXPECT_FALSE(lista().filtroAtivo());
    modals.answer([&](QDialog& dialogo) {
        auto& f = static_cast<TF_FiltroGlobal2&>(dialogo);
        QStringList oferecidas;
        for (int i = 0; i < f.DBComboBox1->count(); ++i)
            oferecidas << f.DBComboBox1->itemText(i);
        // The titles and their order are both fixed here, so a change to the grid's columns is
        // expected to show up in this list.
        EXPECT_EQ(oferecidas, QStringList({"Chave", "Mod.", "Esp.", "Série", "Documento", "Situação", "Modo",
                                           "Emissão", "Emitente", "Valor Total", "Peso Total"}));
        f.nbInsert->click();
        f.DBComboBox1->setCurrentIndex(f.DBComboBox1->findText(QStringLiteral("Documento")));
        Q_EMIT f.DBComboBox1->activated(f.DBComboBox1->currentIndex());
        f.DBComboBox2->setCurrentIndex(f.DBComboBox2->findText(QStringLiteral("MAIOR")));
        Q_EMIT f.DBComboBox2->activated(f.DBComboBox2->currentIndex());
        f.DBEdit1->setFocus();
        QTest::keyClicks(f.DBEdit1, QStringLiteral("108"));
        clica(f, "B_OK");
        return f.result();
    });
    lista().grdMDFe->setFocus();
    QTest::keyClick(lista().grdMDFe, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(modals.pending(), 0);
    // Greater than 108 leaves out manifest 108 itself, which has id 8; ids 9 and 10 remain.
    EXPECT_EQ(idsListados(), QList<int>({9, 10}));
    EXPECT_TRUE(lista().filtroAtivo());
    EXPECT_TRUE(lista().lblFiltroAtivo->isVisible());
    // The notice has to tell the user both that the shortcut reopens the filter and that this is
    // the way to clear it.
    EXPECT_TRUE(lista().lblFiltroAtivo->text().contains(QStringLiteral("Ctrl+F")));
    EXPECT_TRUE(lista().lblFiltroAtivo->text().contains(QStringLiteral("limpar")));
    EXPECT_TRUE(textosCortados(lista()).isEmpty()) << textosCortados(lista()).join(QLatin1Char('\n')).toStdString();

    // Cleared: the criteria deleted and confirmed.
    modals.answer([&](QDialog& dialogo) {
        auto& f = static_cast<TF_FiltroGlobal2&>(dialogo);
        // Deletes until no criterion is left, so it relies on each click removing a row.
        // Confirming an empty set is what lifts the filter: the notice goes and all ten manifests
        // come back.
        while (!f.Q_Criterio->isEmpty())
            f.nbDelete->click();
        clica(f, "B_OK");
        return f.result();
    });
    QTest::keyClick(lista().grdMDFe, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(lista().lblFiltroAtivo->isVisible());
    EXPECT_EQ(idsListados().size(), 10);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

TEST_F(UsoTest, TheEditorsHeaderShowsTheAuthorisationProtocolAndDate)
{
    altera(2, [&](TF_MDFeDetalhe& ed) {
        EXPECT_EQ(ed.txtProtocolo->text(), QStringLiteral("941260000000102"));
        const QDateTime autorizado = manifesto().fieldByName(QStringLiteral("DATA_AUTORIZACAO")).asDateTime();
        ASSERT_TRUE(autorizado.isValid());
        // Just the date is compared, at the start of the text, so the test does not fix how the
        // time after it is written.
        EXPECT_TRUE(ed.txtDataAutorizacao->text().startsWith(autorizado.toString(QStringLiteral("dd/MM/yyyy"))))
            << ed.txtDataAutorizacao->text().toStdString();
        QApplication::processEvents();
        EXPECT_EQ(textosCortados(ed), QStringList());
        saiSemGravar(ed);
    });
    // Manifest 8 is opened after an authorised one, so protocol and date must come up empty
    // instead of keeping what manifest 2 showed.
    altera(8, [&](TF_MDFeDetalhe& ed) {
        EXPECT_TRUE(ed.txtProtocolo->text().isEmpty());
        EXPECT_TRUE(ed.txtDataAutorizacao->text().isEmpty());
        saiSemGravar(ed);
    });
}

} // namespace

namespace {

// Names as long as their columns hold (60 characters), on the screens that show them.
TEST_F(UsoTest, LongNamesShowWholeInTheSubFormsAndGrids)
{
    const QString nome = QStringLiteral("TRANSPORTADORA E DISTRIBUIDORA DE GRÃOS DO CENTRO-OESTE LTDA");
    // Checks the test's own data: a shorter name would make the checks below easier without anyone
    // noticing. size() counts UTF-16 units, so an accented letter stored as one character counts
    // once.
    ASSERT_EQ(nome.size(), 60);
    // The names are written before the editor opens, so it loads them. The name is bound as :N and
    // not spliced in, which keeps its accents out of the SQL text.
    for (const char* sql : {"UPDATE MERVA_FIS.MDFE_MOTORISTA SET NOME = :N WHERE ID_MDFE = 8",
                            "UPDATE MERVA_FIS.MDFE_SEGURO SET NOME_SEGURADORA = :N WHERE ID_MDFE = 8",
                            "UPDATE MERVA_FIS.MDFE_CONTRATANTE SET NOME_CONTRATANTE = :N WHERE ID_MDFE = 8"})
        exec(QLatin1String(sql), {{"N", nome}});
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostra(ed, ed.tabTransporte, ed.tabVeiculo);
        EXPECT_EQ(textosCortados(ed), QStringList()) << "motoristas";
        modals.answer([&](QDialog& form) {
            QApplication::processEvents();
            EXPECT_EQ(textosCortados(form), QStringList()) << "motorista";
            return int(QDialog::Rejected);
        });
        clica(ed, "btnAlterarMotorista");
        for (QWidget* sub : {ed.tabContratante, ed.tabSeguro}) {
            mostra(ed, ed.tabTransporte, sub);
            EXPECT_EQ(textosCortados(ed), QStringList()) << sub->objectName().toStdString();
        }
        modals.answer([&](QDialog& form) {
            QApplication::processEvents();
            EXPECT_EQ(textosCortados(form), QStringList()) << "seguro";
            return int(QDialog::Rejected);
        });
        clica(ed, "btnalteraseguro");
        saiSemGravar(ed);
    });
    // Both sub-forms must have opened. An answer still waiting would mean that a button did
    // nothing and its form was not measured.
    EXPECT_EQ(modals.pending(), 0);
}

} // namespace
