/*
 * Runs the manifest editor as the list opens it, against the demo database. The helpers press a
 * list button after queueing a step, and that step works the editor while it is modal, so
 * everything in it happens inside the click and ends by saving or leaving. Answers to dialogs come
 * from a queue as well and must be there before the action that asks. The texts shown collect in
 * mensagens() and the errors in erros over the whole test, and the stored result is read from the
 * tables afterwards.
 */
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QCalendarWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <functional>

namespace {

const QString kChaveNfe601 = QStringLiteral("41261247382915000172550010000012341564391994");

// The manifest editor as the list opens it, on the demo database (company 1, emitter code 500:
// category of model "58" with the series format "000", series 1 of the company).
class EditorTest : public MDFeTest
{
protected:
    // The list has to be open first: creating it is what sets F_MDFeDetalhe, the pointer that
    // editor() follows.
    void SetUp() override { abreLista(); }

    // Follows the global pointer at each call, so it names the editor of the list opened last.
    TF_MDFeDetalhe& editor() { return *F_MDFeDetalhe; }

    // Opens the editor on a new manifest; `passo` works it while it shows.
    void novo(const std::function<void(TF_MDFeDetalhe&)>& passo)
    {
        // Queued before the click because B_Novo does not return until the editor closes. `passo`
        // is captured by reference, which holds because the click uses it up before this method
        // ends.
        modals.answer([&](QDialog&) {
            passo(editor());
            return int(QDialog::Accepted);
        });
        lista().B_Novo->click();
    }

    void altera(int idMdfe, const std::function<void(TF_MDFeDetalhe&)>& passo)
    {
        // B_Altera opens the list's current row, so the list is moved to the manifest first.
        vaiPara(idMdfe);
        modals.answer([&](QDialog&) {
            passo(editor());
            return int(QDialog::Accepted);
        });
        lista().B_Altera->click();
    }

    // Leaves the editor without saving what is still in the manifest row.
    // Leaves the editor answering "No" to the question whether to save what was typed.
    void saiRecusandoGravar(TF_MDFeDetalhe& ed)
    {
        // Meant for a manifest with something typed. When nothing was changed no question comes
        // and this answer would stay in the queue, so those tests press B_Sair directly.
        dialogs.answer(ui::Button::No);
        clica(ed, "B_Sair");
    }

    // Adds a document through its tab's sub-form.
    void incluiDocumento(TF_MDFeDetalhe& ed, int aba, const std::function<void(QDialog&)>& preenche)
    {
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(aba);
        // The editor's own step is still running when this one is queued: the sub-form opens as a
        // second modal from inside it and takes its step from the same queue.
        modals.answer([&](QDialog& form) {
            preenche(form);
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "btnInserirDoc");
    }

    // Fills what the list's save checks require and whose controls belong to other pages.
    void completaDadosGerais()
    {
        // Writes straight into the row and so triggers no control's exit. The editor must be
        // showing a row in edit or insert when this is called.
        db::DataSet& m = manifesto();
        m.fieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL")).setValue(1);
        m.fieldByName(QStringLiteral("TIPO_CARGA")).setValue(1);
        m.fieldByName(QStringLiteral("CEP_INICIAL")).setValue(QStringLiteral("80010-000"));
        m.fieldByName(QStringLiteral("CEP_FINAL")).setValue(QStringLiteral("84010-000"));
        m.fieldByName(QStringLiteral("UF_CARREGAMENTO_INICIAL")).setValue(QStringLiteral("PR"));
        m.fieldByName(QStringLiteral("UF_DESCARREGAMENTO_FINAL")).setValue(QStringLiteral("PR"));
    }

    int contagem(const QString& sql, int id) { return valor(sql, {{"ID", id}}).toInt(); }
};

// Takes one manifest through its life: created with a document of each type, altered, refused
// release because of a paper CT, released, returned to typing, released again and saved.
TEST_F(EditorTest, CreatesAlterAndReleasesAManifestEndToEnd)
{
    // Declared outside the step because it is read while the editor is open and needed once it has
    // closed.
    QVariant id;
    novo([&](TF_MDFeDetalhe& ed) {
        // The emitter comes from the list and is loaded at once, with its series and a number.
        EXPECT_TRUE(ed.edtEmitente->isReadOnly());
        EXPECT_FALSE(ed.btnPesquisaEntidade->isEnabled());
        EXPECT_EQ(ed.txtRazaoSocial->text(), QStringLiteral("Transportes Demonstração Ltda"));
        EXPECT_EQ(ed.dbeSerieNota->text(), QStringLiteral("001"));
        EXPECT_EQ(ed.dbeNumeroMDFe->text(), QStringLiteral("111")) << "after 101 to 110 of series 001";
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Liberar Emissão"));
        EXPECT_EQ(ed.pgcPrincipal->currentWidget(), ed.tabDados);
        // The key is in the row before anything is saved, which lets the test find the manifest in
        // the tables later.
        id = manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();

        escreve(ed, "edtDataEmissao", QStringLiteral("15/12/2026 08:30:00"));
        escreve(ed, "edtDataSaida", QStringLiteral("16/12/2026 06:00:00"));
        escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
        // The required data go in before the first document, because adding a document saves the
        // manifest row first and would fail without them.
        completaDadosGerais();

        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        incluiDocumento(ed, 0, [&](QDialog& form) {
            clica(form, "chkInformarCTe");
            escreve(form, "edtCTe", QStringLiteral("305"));
        });
        // A paper CT has no access key to look anything up by, so its municipality, number,
        // series, date and value are typed.
        incluiDocumento(ed, 1, [&](QDialog& form) {
            escreve(form, "edtMunicipio", QStringLiteral("1"));
            escreve(form, "edtNumero", QStringLiteral("5501"));
            escreve(form, "edtSerie", QStringLiteral("2"));
            escreve(form, "edtDataEmissao", QStringLiteral("14/12/2026"));
            escreve(form, "edtValorTotal", QStringLiteral("1500"));
            escreve(form, "edtPesoBruto", QStringLiteral("800"));
        });
        incluiDocumento(ed, 2, [&](QDialog& form) { escreve(form, "edtChaveAcesso", kChaveNfe601); });
        clica(ed, "B_Grava");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(id.isNull());
    const int novoId = id.toInt();
    // The issue was typed on the clock of the emitter's state (Paraná); the database keeps the
    // machine's.
    const QDateTime digitada(QDate(2026, 12, 15), QTime(8, 30), QTimeZone(-3 * 3600));
    // The time was typed at UTC-3, so on a machine in UTC the expected text holds 11:30 and not
    // 08:30. The typed product code 1001 is stored as its key, 1.
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT SERIE || '/' || NUMERO_MDFE || '/' || SQ_PRODUTO_PREDOMINANTE || '/' || "
                  "TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY HH24:MI') FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID"),
              {{"ID", novoId}})
            .toString(),
        QStringLiteral("001/111/1/") + digitada.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // Three rows of three different types: one from each tab.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT MODELO_TIPO) FROM "
                                   "MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID"),
                    {{"ID", novoId}})
                  .toString(),
              QStringLiteral("3/3"));

    // Alter: leaving the value field loads the emitter again, which keeps the number drawn.
    exec(QStringLiteral(
             "INSERT INTO MERVA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, "
             "NOME_CONTRATANTE) VALUES (90, :ID, '08765432000103', 'Cerealista Rio Verde Ltda')"),
         {{"ID", novoId}});
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, "
                        "NOME_SEGURADORA, NUMERO_APOLICE) VALUES (90, :ID, 1, 'SEGURADORA', 'APL-1')"),
         {{"ID", novoId}});
    // This row points to insurance 90, so it is inserted after it. All three are written before
    // the editor opens again, so that it loads them with the manifest.
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
        "NUMERO_AVERBACAO) VALUES (90, 90, '0010012026000999')"));
    altera(novoId, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
        // Serves twice: leaving the edit reloads the emitter, and the value has to be in the table
        // at the end.
        escreve(ed, "edtValorMerc", QStringLiteral("74000"));
        EXPECT_EQ(ed.dbeNumeroMDFe->text(), QStringLiteral("111"));
        // A paper CT cannot go in the layout: the release names it, and goes once it is taken out.
        dialogs.answer(ui::Button::Ok);
        clica(ed, "b_Fechar");
        // An unchanged caption is the sign that the release did not happen.
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Liberar Emissão"));
        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        // The paper CT is the one row on this tab, so it is the row the delete button takes, after
        // the queued Yes.
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(1);
        dialogs.answer(ui::Button::Yes);
        clica(ed, "btnExcluirDoc");
        // Release for issue, then back to typing.
        clica(ed, "b_Fechar");
        // The caption names what the next click will do, so a released manifest offers the return
        // to typing. The locks below have to change together with it.
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Retornar Digitação"));
        EXPECT_FALSE(ed.edtCodigoCategoria->isEnabled());
        EXPECT_FALSE(ed.edtProdutoPredominante->isEnabled());
        EXPECT_FALSE(ed.pnlDocumentos->btnInserirDoc->isEnabled());
        // The release marks the row with 'F' at once, and the save further down carries that to
        // the table.
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("SITUACAO_FECHAMENTO")).asString(),
                  QStringLiteral("F"));
        clica(ed, "b_Fechar");
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Liberar Emissão"));
        EXPECT_TRUE(ed.edtCodigoCategoria->isEnabled());
        // Released once more after the return to typing, so that the save stores 'F', which the
        // query below expects.
        clica(ed, "b_Fechar");
        clica(ed, "B_Grava");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO_FECHAMENTO || '/' || TOTAL_VALOR_MERCADORIA_TRANSP FROM "
                                   "MERVA_FIS.MDFE WHERE ID_MDFE = :ID"),
                    {{"ID", novoId}})
                  .toString(),
              QStringLiteral("F/74000"));
    // Compares every message in order. The release without the paper CT, the return and the second
    // release therefore showed nothing.
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("aviso: Atenção! O MDF-e (leiaute 3.00) não aceita documentos "
                                                       "em papel. Retire do manifesto antes de liberá-lo: CT nº 5501 "
                                                       "série 2."),
                                        QStringLiteral("confirmação: Deseja excluir registro?")}));
    EXPECT_EQ(contagem(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID"), novoId), 2);
}

// Built on the plain fixture, whose setup opens no list of its own, so that both lists are created
// here in a known order.
TEST_F(MDFeTest, TwoListsOpenAtOnceEachKeepTheirEditorAndTheLaterOnesStayNamed)
{
    // The host may open the workspace twice without closing it: each list has its editor.
    auto primeira = std::make_unique<TF_MDFe>();
    // The addresses are kept because the second list makes the global pointers name its own forms.
    TF_MDFeDetalhe* editorDaPrimeira = F_MDFeDetalhe;
    TF_MDFeDetalheDocCte* cteDaPrimeira = F_MDFeDetalheDocCte;
    TF_MDFe& segunda = abreLista();
    ASSERT_NE(F_MDFeDetalhe, editorDaPrimeira);
    TF_MDFeDetalhe* editorDaSegunda = F_MDFeDetalhe;
    TF_MDFeDetalheDocCte* cteDaSegunda = F_MDFeDetalheDocCte;
    ASSERT_NE(cteDaSegunda, cteDaPrimeira);

    // Destroying the earlier list must not clear or redirect the global pointers, since they
    // belong to the later one by now.
    primeira.reset();
    EXPECT_EQ(F_MDFeDetalhe, editorDaSegunda);
    EXPECT_EQ(F_MDFeDetalheDocCte, cteDaSegunda);
    // The later list still edits with its own editor and sub-forms.
    altera(9, [&](TF_MDFeDetalhe& ed) {
        EXPECT_EQ(&ed, editorDaSegunda);
        saiSemGravar(ed);
    });
    EXPECT_EQ(&lista(), &segunda);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Checks where the series of a new manifest comes from and that no number is drawn without one.
TEST_F(EditorTest, SeriesFollowTheCategoryModelAndNumbersAreDrawnOnlyWithOne)
{
    struct Caso
    {
        const char* nome;
        const char* preparo;
        QString serie;
        // Whether a number is expected. It goes with the series: the last case has neither.
        bool numerado;
    };
    // The statements add up, since nothing in the loop undoes them: the last case runs with the
    // model still changed to 57, and that is why the missing carrier series leaves no series at
    // all. Putting the cases in another order would change their results. The first statement
    // changes nothing.
    const std::vector<Caso> casos{
        {"model 58 with format", "SELECT 1 FROM DUAL", QStringLiteral("001"), true},
        {"model 58 without format", "UPDATE MERVA_FIS.MODELO_DOCUMENTO_EFD SET FORMATO_SERIE = NULL",
         QStringLiteral("1"), true},
        {"another model: the carrier's own series", "UPDATE MERVA_FIS.MODELO_DOCUMENTO_EFD SET CODIGO = '57'",
         QStringLiteral("1"), true},
        {"another model and no series of the carrier",
         "UPDATE MERVA_VEN.TRANSPORTADORA SET MDFE_SERIE = NULL", QString(), false},
    };
    for (const Caso& c : casos) {
        exec(QString::fromUtf8(c.preparo));
        novo([&](TF_MDFeDetalhe& ed) {
            // The same series 1 shows as "001" under the format "000" and as "1" when there is no
            // format.
            EXPECT_EQ(ed.dbeSerieNota->text(), c.serie) << c.nome;
            EXPECT_EQ(manifesto().fieldByName(QStringLiteral("NUMERO_MDFE")).isNull(), !c.numerado) << c.nome;
            saiRecusandoGravar(ed);
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// B_Novo inside the editor does two things in one click: it saves the manifest being typed and
// starts another with its own key and number.
TEST_F(EditorTest, NewFromTheEditorSavesTheManifestAndDrawsTheNextNumberAtOnce)
{
    QVariant primeiro;
    novo([&](TF_MDFeDetalhe& ed) {
        primeiro = manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();
        escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
        // The click on B_Novo saves this manifest, so it needs what a save requires, just as
        // B_Grava does.
        completaDadosGerais();
        ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
        clica(ed, "B_Novo");
        // The editor never closed: the same form now shows a second row in insert, with 112
        // following the 111 of the first.
        EXPECT_EQ(manifesto().state(), db::DataSetState::Insert);
        EXPECT_NE(manifesto().fieldByName(QStringLiteral("ID_MDFE")).value(), primeiro);
        EXPECT_EQ(ed.dbeNumeroMDFe->text(), QStringLiteral("112"));
        EXPECT_EQ(ed.txtRazaoSocial->text(), QStringLiteral("Transportes Demonstração Ltda"));
        EXPECT_EQ(ed.pgcPrincipal->currentWidget(), ed.tabDados);
        // The second manifest is given up, while the first was stored by the click and has to be
        // found with its number below.
        saiRecusandoGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_MDFE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID"),
                    {{"ID", primeiro}})
                  .toInt(),
              111);
}

// A failed draw must not stop the rest of the new manifest from being shown. Manifest 8 is opened
// first so that rows left over from it would be noticed.
TEST_F(EditorTest, FailedNumberIsReportedAndTheNewManifestStillShowsItsOwnDetails)
{
    // Manifest 8 has a contracting party; the editor shows it first.
    altera(8, [&](TF_MDFeDetalhe& ed) {
        EXPECT_FALSE(ed.Q_Contratante->isEmpty());
        clica(ed, "B_Sair"); // nothing changed: nothing is asked
    });
    // The counter is put at 999999999 so that the next draw finds the numbering exhausted. Its row
    // uses the plain series '1', although the editor shows it as "001".
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_NUMERACAO (ID_ENTIDADE, SERIE, ESPECIE, ULTIMO_NUMERO) "
                        "VALUES (10, '1', 'MDF', 999999999)"));
    novo([&](TF_MDFeDetalhe& ed) {
        // Stops here unless exactly one error came, because first() is read right after.
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros.first().contains(QStringLiteral("Numeração do MDFe esgotada")))
            << erros.first().toStdString();
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("NUMERO_MDFE")).isNull());
        EXPECT_EQ(ed.dbeSerieNota->text(), QStringLiteral("001"));
        EXPECT_TRUE(ed.Q_Contratante->isEmpty()) << "not the rows of the manifest shown before";
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Liberar Emissão"));
        clica(ed, "B_Sair"); // nothing changed: nothing is asked
    });
}

// Leaving the category edit either copies the category's model into the row or warns and empties
// the model fields. The series and the number stay as they are in the first case.
TEST_F(EditorTest, CategoryExitTakesItsModelOrWarnsAndClearsIt)
{
    novo([&](TF_MDFeDetalhe& ed) {
        // Category 2 has model id 2 and model code 57, so both model fields change along with the
        // description.
        escreve(ed, "edtCodigoCategoria", QStringLiteral("2"));
        EXPECT_EQ(ed.txtDescCategoria->text(), QStringLiteral("CONHECIMENTO DE TRANSPORTE - CTE"));
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("MODELO_ID_DOCUMENTO")).asInteger(), 2);
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("MODELO_CODIGO_DOCUMENTO")).asString(),
                  QStringLiteral("57"));
        EXPECT_EQ(ed.dbeSerieNota->text(), QStringLiteral("001"))
            << "the series does not follow the category";
        EXPECT_EQ(ed.dbeNumeroMDFe->text(), QStringLiteral("111"));

        dialogs.answer(ui::Button::Ok);
        escreve(ed, "edtCodigoCategoria", QStringLiteral("99"));
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Categoria não localizada!")});
        // The model of category 2 was in the row a moment ago, so null here means it was cleared
        // and not merely left unset.
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("MODELO_ID_DOCUMENTO")).isNull());
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("MODELO_CODIGO_DOCUMENTO")).isNull());
        // The edit kept the focus: leaving the editor leaves it again, and it warns again.
        dialogs.answer(ui::Button::Ok);
        // The answers are used in the order they were queued: Ok for the repeated category
        // warning, then the No that this helper adds for the question about saving.
        saiRecusandoGravar(ed);
    });
    EXPECT_EQ(mensagens().count(QStringLiteral("aviso: Atenção! Categoria não localizada!")), 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The emitter is loaded again when a total is typed, and each half of the test changes the carrier
// after or before that to see what the manifest takes over.
TEST_F(EditorTest, EmitterReloadKeepsANumberedManifestsCategoryUnlessItIsNoLongerACarrier)
{
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // Changed while the editor is open: the emitter was loaded with the old data, and the
        // reload caused by the edit below meets the new ones.
        exec(QStringLiteral(
            "UPDATE MERVA_VEN.TRANSPORTADORA SET SEQUENCIAL_CATEGORIA_PEDIDO = NULL, MDFE_SERIE = '9'"));
        ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
        escreve(ed, "edtPesoBruto", QStringLiteral("53000"));
        EXPECT_TRUE(ed.txtDescCategoria->text().isEmpty()) << "no category: the carrier is no longer found";
        // With the carrier no longer found, the series goes as well, even though the manifest
        // already has a number. The change is then given up, so manifest 8 keeps its own.
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("SERIE")).isNull());
        saiRecusandoGravar(ed);
    });
    // Gives the category back but leaves MDFE_SERIE at '9'. If the reload took the carrier's
    // series, the "001" expected below would turn into something else.
    exec(QStringLiteral("UPDATE MERVA_VEN.TRANSPORTADORA SET SEQUENCIAL_CATEGORIA_PEDIDO = 1"));
    altera(8, [&](TF_MDFeDetalhe& ed) {
        escreve(ed, "edtValorMerc", QStringLiteral("1"));
        EXPECT_EQ(ed.dbeSerieNota->text(), QStringLiteral("001")) << "a numbered manifest keeps its series";
        EXPECT_EQ(ed.dbeNumeroMDFe->text(), QStringLiteral("108"));
        saiRecusandoGravar(ed);
    });
}

// An inactive emitter is not a dead end: its data still fill the form, but a warning comes and the
// number stays null.
TEST_F(EditorTest, InactiveEmitterFillsItsDataWarnsAndDrawsNoNumber)
{
    const QString inativo = QStringLiteral(
        "erro: Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 10"));
    // Queued before the editor opens, because the warning comes while the emitter is being loaded
    // and ahead of the step itself.
    dialogs.answer(ui::Button::Ok);
    novo([&](TF_MDFeDetalhe& ed) {
        EXPECT_EQ(mensagens(), QStringList{inativo});
        EXPECT_EQ(ed.txtRazaoSocial->text(), QStringLiteral("Transportes Demonstração Ltda"));
        EXPECT_TRUE(manifesto().fieldByName(QStringLiteral("NUMERO_MDFE")).isNull());
        EXPECT_TRUE(ed.Q_Contratante->active()) << "the rest of the showing still ran";
        // Leaving the emitter edit checks it again.
        dialogs.answer(ui::Button::Ok);
        // The focus is on the emitter edit, so leaving the active control repeats its check
        // without any button being pressed.
        ui::runGuarded([&] { forms::leaveActiveControl(ed); });
        saiRecusandoGravar(ed);
    });
    // One warning from the opening and one from leaving the edit. Giving the manifest up adds
    // none.
    EXPECT_EQ(mensagens().count(inativo), 2);
}

// Manifest 4 is cancelled and manifest 2 already transmitted. Each is refused with its own warning
// and keeps its stored situation.
TEST_F(EditorTest, ReleaseOnlyForManifestsInTyping)
{
    struct Caso
    {
        int id;
        QString aviso;
    };
    for (const Caso& c : std::vector<Caso>{
             {4, QStringLiteral("aviso: Atenção! Operação não permitida, o MDFe está cancelado!")},
             {2, QStringLiteral("aviso: Atenção! Operação não permitida, o MDFe já foi transmitido!")}}) {
        const QString sql =
            QStringLiteral("SELECT SITUACAO_FECHAMENTO FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID");
        // Read before the attempt, so the comparison holds whatever situation the demo data give
        // the manifest.
        const QString antes = valor(sql, {{"ID", c.id}}).toString();
        altera(c.id, [&](TF_MDFeDetalhe& ed) {
            dialogs.answer(ui::Button::Ok);
            clica(ed, "b_Fechar");
            // The refused release changed nothing in the row, so leaving asks nothing and needs no
            // answer.
            clica(ed, "B_Sair");
        });
        EXPECT_TRUE(mensagens().contains(c.aviso)) << c.id;
        EXPECT_EQ(valor(sql, {{"ID", c.id}}).toString(), antes) << c.id;
    }
    // Both queued Oks were used, which means each refusal really showed a dialog.
    EXPECT_EQ(dialogs.pending(), 0);
}

// Compares two degrees of locking: manifest 10 keeps some controls open, while the released
// manifest 7 locks those as well.
TEST_F(EditorTest, ManifestMadeOutsideTheListKeepsOnlyItsLoadAndPartiesEditable)
{
    altera(10, [&](TF_MDFeDetalhe& ed) {
        EXPECT_FALSE(ed.edtProdutoPredominante->isEnabled());
        EXPECT_FALSE(ed.lcbUfFinal->isEnabled());
        EXPECT_FALSE(ed.pnlDocumentos->btnInserirDoc->isEnabled());
        EXPECT_FALSE(ed.edtValorMerc->isEnabled());
        EXPECT_TRUE(ed.lcbUfInicial->isEnabled());
        EXPECT_TRUE(ed.edtCodigoCategoria->isEnabled()) << "the top panel stays editable";
        clica(ed, "B_Sair"); // nothing changed: nothing is asked
    });
    // Released: everything is locked, the button offers the return to typing.
    altera(7, [&](TF_MDFeDetalhe& ed) {
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Retornar Digitação"));
        EXPECT_FALSE(ed.lcbUfInicial->isEnabled());
        // The initial state and the category are the two controls still enabled for manifest 10
        // above, so they tell the full lock from the partial one.
        EXPECT_FALSE(ed.edtCodigoCategoria->isEnabled());
        EXPECT_FALSE(ed.btnPesquisaEntidade->isEnabled());
        clica(ed, "B_Sair");
    });
}

// When the manifest itself cannot be inserted, neither a document nor a second manifest may reach
// the tables, and the typed data must stay in the editor.
TEST_F(EditorTest, FailedManifestSaveWritesNothingAndOpensNoDocument)
{
    // The next manifest key is already taken: the manifest's insert fails.
    const qint64 proximo =
        valor(QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL")).toLongLong() + 1;
    // NEXTVAL uses a value up, so the editor draws the one after it: if the query returned 21, the
    // editor gets 22, which this row of company 2 already holds.
    exec(QStringLiteral(
             "INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) VALUES (:ID, 2, 'C')"),
         {{"ID", proximo}});
    novo([&](TF_MDFeDetalhe& ed) {
        escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
        completaDadosGerais();
        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        clica(ed, "btnInserirDoc"); // no sub-form may open: no step is queued for one
        // This error comes from saving the manifest before the document, and it is what keeps the
        // sub-form from opening.
        EXPECT_EQ(erros.size(), 1);
        clica(ed, "B_Grava");
        // B_Grava tries the same insert with the same key and fails again, which shows that the
        // first failure left the row as it was.
        EXPECT_EQ(erros.size(), 2);
        EXPECT_TRUE(ed.isVisible()) << "the editor stays open with what was typed";
        EXPECT_TRUE(manifesto().inEditOrInsert());
        saiRecusandoGravar(ed);
    });
    EXPECT_EQ(contagem(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID"),
                       proximo),
              0);
    // The blocking row has this same id, so the company is part of the condition: the row of
    // company 2 must not be counted as the editor's.
    EXPECT_EQ(contagem(QStringLiteral(
                           "SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID AND CODIGO_EMPRESA = 1"),
                       proximo),
              0);
}

// Documents are stored as they are added, apart from the manifest row, so refusing to save the
// manifest does not take them back. The second half shows a rule on contract data that stops the
// closing.
TEST_F(EditorTest, DetailRowsStayWhenTheManifestIsLeftAndContractDataIsCheckedOnClose)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        incluiDocumento(ed, 1, [&](QDialog& form) {
            escreve(form, "edtMunicipio", QStringLiteral("2"));
            escreve(form, "edtNumero", QStringLiteral("77"));
            escreve(form, "edtSerie", QStringLiteral("1"));
            escreve(form, "edtDataEmissao", QStringLiteral("10/12/2026"));
            escreve(form, "edtValorTotal", QStringLiteral("10"));
        });
        // Typed after the document was stored, so this is the change that the No throws away.
        escreve(ed, "edtProdutoPredominante", QStringLiteral("2002"));
        saiRecusandoGravar(ed);
    });
    EXPECT_EQ(
        contagem(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID"), 9), 1);
    // Still the product the manifest had before. The document counted above stayed although the
    // product change did not.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT SQ_PRODUTO_PREDOMINANTE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9")).toInt(),
        3);

    // Leaves manifest 8 with a contract number and no global value, the combination that closing
    // has to refuse.
    exec(QStringLiteral(
        "UPDATE MERVA_FIS.MDFE_CONTRATANTE SET VALOR_GLOBAL_CONTRATO = NULL WHERE ID_MDFE = 8"));
    altera(8, [&](TF_MDFeDetalhe& ed) {
        dialogs.answer(ui::Button::Ok);
        clica(ed, "B_Sair");
        EXPECT_TRUE(ed.isVisible());
        // The refused closing brings the contracting party's page to the front, both in the outer
        // tabs and in the inner ones.
        EXPECT_EQ(ed.pgcPrincipal->currentWidget(), ed.tabTransporte);
        EXPECT_EQ(ed.pgcTransporte->currentWidget(), ed.tabContratante);
        ed.Q_Contratante->edit();
        // The global value is required just when a contract number is given, so emptying the
        // number satisfies the rule as well as filling in the value would.
        ed.Q_Contratante->fieldByName(QStringLiteral("NUMERO_CONTRATO")).clear();
        ed.Q_Contratante->post();
        clica(ed, "B_Sair"); // the detail rows are stored as posted: the manifest itself is unchanged
    });
    EXPECT_TRUE(mensagens().contains(
        QStringLiteral("erro: Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando "
                       "\"Nº Contrato\" for informado. Por favor Verificar! ")));
}

} // namespace

namespace {

// A page that wrote to the row while being shown would make the manifest look changed and bring up
// the question about saving.
TEST_F(EditorTest, LeavingAManifestWithoutChangesAsksNothing)
{
    // Manifests open for typing and released: showing the pages and leaving rewrites nothing.
    for (int id : {8, 9, 3}) {
        // No answer is queued in this loop, since no dialog may appear.
        altera(id, [&](TF_MDFeDetalhe& ed) {
            // Visits every main page and ends on the first one, so that the controls of each get
            // to show the row before the editor is left.
            for (QWidget* pagina : {ed.tabDocumentos, ed.tabTransporte, ed.tabTotais, ed.tabDados})
                ed.pgcPrincipal->setCurrentWidget(pagina);
            clica(ed, "B_Sair");
        });
        // Checked in each turn so that a failure names the manifest that caused it.
        EXPECT_TRUE(mensagens().isEmpty()) << id << ": " << mensagens().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// One emitter state and a time to type there. The loop works out the state's offset from the code.
struct CasoRelogio
{
    const char* uf;
    QTime digitada; // on the state's clock, today
};

// Issue and exit are shown on the clock of the emitter's state and stored on the machine's. For
// three states the test checks that showing and saving shifts nothing, and that a newly typed time
// is converted once each way.
TEST_F(EditorTest, TheIssueAndExitShowOnTheEmitterStatesClockAndGoBackToTheMachinesOnSave)
{
    // Today, so that the list's period shows the manifest.
    const QDateTime gravada(QDate::currentDate(), QTime(14, 7, 9));
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    for (const CasoRelogio& caso : {CasoRelogio{"AC", QTime(10, 0)}, CasoRelogio{"SP", QTime(12, 30, 15)},
                                    CasoRelogio{"AM", QTime(9, 15)}}) {
        SCOPED_TRACE(caso.uf);
        const QString uf = QLatin1String(caso.uf);
        const int fuso = uf == QLatin1String("AC") ? -5 * 3600 : uf == QLatin1String("AM") ? -4 * 3600 : -3 * 3600;
        // The same moment read in the state: 14:07:09 on a machine at UTC-3 shows as 12:07:09 in
        // Acre (UTC-5) and as 13:07:09 in Amazonas (UTC-4).
        const QString noEstado = gravada.toTimeZone(QTimeZone(fuso)).toString(formato);
        exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET UF = :UF "
                            "WHERE ID_ENTIDADE = (SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8)"),
             {{"UF", uf}});
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = :DATA, DATA_SAIDA = :DATA WHERE ID_MDFE = 8"),
             {{"DATA", gravada}});
        // The table was changed outside the list, so it is closed and opened again for the editor
        // to receive the new times.
        lista().MainTable->close();
        lista().MainTable->open();
        // Reads both columns as text down to the second, issue first and exit after the bar, so
        // that a shift in either one shows.
        const auto gravadas = [&] {
            return valor(QStringLiteral("SELECT TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY HH24:MI:SS') || '|' || "
                                        "TO_CHAR(DATA_SAIDA, 'DD/MM/YYYY HH24:MI:SS') FROM MERVA_FIS.MDFE "
                                        "WHERE ID_MDFE = 8"))
                .toString();
        };
        const QString antes = gravadas();

        // Shown, passed through, the exit typed again as it shows, another field changed, saved:
        // both times stay what they were.
        altera(8, [&](TF_MDFeDetalhe& ed) {
            auto* emissao = controle<ui::DBEdit>(ed, "edtDataEmissao");
            EXPECT_EQ(emissao->text(), noEstado);
            EXPECT_EQ(controle<ui::DBEdit>(ed, "edtDataSaida")->text(), noEstado);
            emissao->setFocus();
            // Receiving the focus must not change the text, since a different one could be taken
            // as a new time when the edit is left.
            EXPECT_EQ(emissao->text(), noEstado);
            // Typing the shown text again sends it through the conversion back to the machine's
            // clock, and the result has to be the stored moment, seconds included.
            escreve(ed, "edtDataSaida", noEstado);
            // Another field takes a typed value so that the save has a change to write besides the
            // times.
            escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
            clica(ed, "B_Grava");
        });
        EXPECT_EQ(gravadas(), antes);

        // A time typed on the state's clock is stored on the machine's, and shows again as typed.
        const QDateTime digitada(QDate::currentDate(), caso.digitada, QTimeZone(fuso));
        // The text is typed on the state's clock, and the edit has to show it unchanged right
        // away, without a second conversion.
        altera(8, [&](TF_MDFeDetalhe& ed) {
            escreve(ed, "edtDataEmissao", digitada.toString(formato));
            EXPECT_EQ(controle<ui::DBEdit>(ed, "edtDataEmissao")->text(), digitada.toString(formato));
            clica(ed, "B_Grava");
        });
        // The first piece is the issue, now on the machine's clock: 10:00 typed for Acre is stored
        // as 12:00 on a machine at UTC-3.
        EXPECT_EQ(gravadas().section(QLatin1Char('|'), 0, 0), digitada.toLocalTime().toString(formato));
        // Opened again to show that the stored moment turns back into the typed text, which proves
        // both directions together.
        altera(8, [&](TF_MDFeDetalhe& ed) {
            EXPECT_EQ(controle<ui::DBEdit>(ed, "edtDataEmissao")->text(), digitada.toString(formato));
            clica(ed, "B_Sair");
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

// The calendar has to start from the day in the emitter's state, and a picked day replaces the
// date while the time of that clock stays.
TEST_F(EditorTest, TheCalendarPicksTheDayOnTheEmitterStatesClock)
{
    // Early in the machine's day, which in Acre may still be the day before.
    const QDateTime gravada(QDate::currentDate(), QTime(2, 0));
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET UF = 'AC' "
                        "WHERE ID_ENTIDADE = (SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8)"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = :DATA WHERE ID_MDFE = 8"), {{"DATA", gravada}});
    lista().MainTable->close();
    lista().MainTable->open();
    // On a machine at UTC-3, 02:00 is midnight of the same day in Acre, but on one in UTC it is
    // 21:00 of the day before. In the second case a calendar using the machine's day would select
    // the wrong date.
    const QDateTime noAcre = gravada.toTimeZone(QTimeZone(-5 * 3600));
    const QDate dia(2027, 3, 1);
    altera(8, [&](TF_MDFeDetalhe& ed) {
        auto* emissao = controle<ui::DBEdit>(ed, "edtDataEmissao");
        emissao->setFocus();
        // Alt and the down arrow open the calendar, which is then found as a child of the edit.
        QTest::keyClick(emissao, Qt::Key_Down, Qt::AltModifier);
        auto* calendario = emissao->findChild<QCalendarWidget*>(QStringLiteral("calendario"));
        ASSERT_TRUE(calendario);
        EXPECT_EQ(calendario->selectedDate(), noAcre.date());
        // The signal is sent directly instead of clicking a cell, so the picked day need not be in
        // the month on display.
        Q_EMIT calendario->clicked(dia);
        EXPECT_EQ(emissao->text(), QDateTime(dia, noAcre.time()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // The text alone would not show which clock was meant: the field has to hold this moment
        // at UTC-5.
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime(),
                  QDateTime(dia, noAcre.time(), QTimeZone(-5 * 3600)));
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The issue time of a new manifest is set before its emitter is known, so it has to be shown anew
// once the emitter's state is loaded.
TEST_F(EditorTest, ANewManifestsIssueShowsOnTheClockOfTheEmitterLoadedAfterIt)
{
    // The list's emitter (code 500) in Acre, whose clock no machine's zone here matches.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET UF = 'AC' WHERE CODIGO_ENTIDADE = 500"));
    novo([&](TF_MDFeDetalhe& ed) {
        const QString uf = manifesto().fieldByName(QStringLiteral("EMITENTE_UF")).asString();
        EXPECT_EQ(uf, QStringLiteral("AC"));
        const QString fuso =
            valor(QStringLiteral("SELECT FUSO_HORARIO FROM MERVA_MAT.ESTADO WHERE UF = :UF"), {{"UF", uf}}).toString();
        ASSERT_FALSE(fuso.isEmpty()) << uf.toStdString();
        // Reads the offset by position: for "-05:00" the hours are "05" and the minutes "00",
        // which gives 18000 seconds, turned to -18000 by the sign.
        const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) *
                             (fuso.startsWith(QLatin1Char('-')) ? -1 : 1);
        const QDateTime agora = QDateTime::currentDateTime().toOffsetFromUtc(segundos);
        const QDateTime mostrada = QDateTime::fromString(controle<ui::DBEdit>(ed, "edtDataEmissao")->text(),
                                                         QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // An unreadable text has to stop the test here, because secsTo returns 0 for an invalid
        // date and the comparison below would pass.
        ASSERT_TRUE(mostrada.isValid());
        // Both sides are rebuilt from plain date and time, so the readings of the clock are
        // compared and not the moments behind them. Two minutes allow for the time between opening
        // the editor and this line, far less than an hour's difference between zones.
        EXPECT_LT(qAbs(QDateTime(agora.date(), agora.time()).secsTo(mostrada)), 120)
            << mostrada.toString(Qt::ISODate).toStdString();
        saiRecusandoGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
