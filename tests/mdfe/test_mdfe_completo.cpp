/*
 * Drives the screens from a new manifest to a released one, then checks the stored rows by SQL.
 * The work happens in nested callbacks: the outer one is queued before `B_Novo` opens the editor,
 * and each inner one is queued before the click that opens its dialog. The outer callback copies
 * the new manifest's id into a variable of the test, and the queries use it once the editor has
 * closed.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"

#include <QTabBar>
#include <QTabWidget>
#include <functional>

namespace {

// A manifest made from nothing through the screens only, as a person does on the demo data after
// `scripts/run`, and released for issue.
class ManifestoCompletoTest : public MDFeTest
{
protected:
    void SetUp() override { abreLista(); }

    // Picks the item of a lookup combo box whose key is `chave`, as a click on it does.
    void escolhe(QWidget& form, const char* nome, const QVariant& chave)
    {
        auto* combo = controle<ui::DBLookupComboBox>(form, nome);
        ASSERT_TRUE(combo);
        const int i = combo->findData(chave);
        // `findData` gives -1 for a missing key. The assertion then leaves only this helper; the
        // calling test carries on.
        ASSERT_GE(i, 0) << nome << " " << chave.toString().toStdString();
        combo->setCurrentIndex(i);
        // `setCurrentIndex` does not emit `activated`, which Qt keeps for a user's choice, so it
        // is emitted by hand for the handlers connected to it.
        Q_EMIT combo->activated(i);
    }
};

TEST_F(ManifestoCompletoTest, APersonTypesACompleteManifestOnTheScreensAndReleasesIt)
{
    QVariant id;
    modals.answer([&](QDialog&) {
        TF_MDFeDetalhe& ed = *F_MDFeDetalhe;
        // The id is already in the row when the editor opens, so it can be kept for the queries
        // that run after the form is gone.
        id = manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();

        // General data.
        escreve(ed, "edtDataEmissao", QStringLiteral("15/12/2026 08:30:00"));
        escreve(ed, "edtDataSaida", QStringLiteral("16/12/2026 06:00:00"));
        escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
        escreve(ed, "edtCEPInicial", QStringLiteral("80010-000"));
        escreve(ed, "edtCEPFinal", QStringLiteral("84010-000"));
        escolhe(ed, "lcbUfInicial", QStringLiteral("PR"));
        escolhe(ed, "lcbUfFinal", QStringLiteral("PR"));
        escolhe(ed, "cbxTipoCarga", 1);

        // One CT-e chosen by its id.
        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(mdfe::PaginaDocumentos::AbaCTe);
        modals.answer([&](QDialog& form) {
            clica(form, "chkInformarCTe");
            escreve(form, "edtCTe", QStringLiteral("305"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "btnInserirDoc");

        // The tractor brings its trailers and its driver.
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pgcTransporte->setCurrentWidget(ed.tabVeiculo);
        escreve(ed, "edtVeiculo", QStringLiteral("701"));

        // Route through the state search.
        ed.pgcTransporte->setCurrentWidget(ed.tabPercurso);
        modals.answer([&](QDialog& dialogo) {
            // The cast to a reference throws if another kind of dialog opened, so a wrong form
            // cannot pass as the state search.
            EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(dialogo).Query->locate(QStringLiteral("UF"),
                                                                                 QStringLiteral("SP")));
            return int(QDialog::Accepted);
        });
        clica(ed, "btnIncluirPercurso");

        // The contracting party typed in its grid; leaving the sub-page posts it.
        ed.pgcTransporte->setCurrentWidget(ed.tabContratante);
        clica(ed, "SpeedButton2");
        ed.Q_Contratante->fieldByName(QStringLiteral("NOME_CONTRATANTE"))
            .setValue(QStringLiteral("Cerealista Rio Verde Ltda"));
        ed.Q_Contratante->fieldByName(QStringLiteral("CNPJ_CONTRATANTE"))
            .setValue(QStringLiteral("08765432000103"));

        // The insurance policy with its endorsement.
        ed.pgcTransporte->setCurrentWidget(ed.tabSeguro);
        modals.answer([&](QDialog& form) {
            auto& seguro = static_cast<TF_MDFeDetalheSeguro&>(form);
            escolhe(form, "lcbResponsavelSeguro", 1);
            escreve(form, "edtSeguradora", QStringLiteral("Seguradora Demo"));
            escreve(form, "edtNumeroApolice", QStringLiteral("APL-2026"));
            clica(form, "btnIncluirAverbacao");
            // The endorsement goes into the row that `btnIncluirAverbacao` has just added, because
            // the helper edits the grid's current row.
            digitaNaCelula(*seguro.cxGridAverbacao, "NUMERO_AVERBACAO", QStringLiteral("0010012026000999"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "SpeedButton4");

        // The totals follow the documents.
        ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
        clica(ed, "B_Grava");
        // Release for issue.
        clica(ed, "b_Fechar");
        // The button's caption flips to the reopening action once the manifest is released; the
        // stored status is checked at the end.
        EXPECT_EQ(ed.b_Fechar->text(), QStringLiteral("Retornar Digitação"));
        clica(ed, "B_Sair");
        return int(QDialog::Accepted);
    });
    // The callback above runs within this click, so `id` and the saved rows are ready on the next
    // line.
    lista().B_Novo->click();

    // No message dialog was given an answer in this test, so a warning along the way is as much a
    // failure as an exception.
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    // A null id means the editor callback never got as far as reading the manifest, and the counts
    // below would mean nothing.
    ASSERT_FALSE(id.isNull());
    // The table name is put into the text because SQL cannot bind identifiers; the id is bound.
    const auto conta = [&](const char* tabela) {
        return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.%1 WHERE ID_MDFE = :ID")
                         .arg(QLatin1String(tabela)),
                     {{"ID", id}})
            .toInt();
    };
    // One document from CT-e 305, one driver brought by tractor 701 and one route state, SP.
    for (const char* tabela : {"MDFE_DOCUMENTO", "MDFE_MOTORISTA", "MDFE_UF_PERCURSO"})
        EXPECT_EQ(conta(tabela), 1) << tabela;
    // The CT-e brought its taker and its insurance along; the user added one of each.
    for (const char* tabela : {"MDFE_CONTRATANTE", "MDFE_SEGURO"})
        EXPECT_EQ(conta(tabela), 2) << tabela;
    // The join ties the endorsement to a policy of this manifest, so a row left without its parent
    // would not count.
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT COUNT(*) FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A JOIN MERVA_FIS.MDFE_SEGURO S "
                        "ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO WHERE S.ID_MDFE = :ID AND "
                        "A.NUMERO_AVERBACAO = '0010012026000999'"),
                    {{"ID", id}})
                  .toInt(),
              1);
    // One string checks five columns: status F after the release, the typed tractor 701, trailer
    // 702 that nobody typed, one CT-e counted, and PR as the first loading state.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT SITUACAO_FECHAMENTO || '/' || VEICULO1_CODIGO || '/' || VEICULO2_CODIGO "
                             "|| '/' || TOTAL_QUANTIDADE_CTE || '/' || UF_CARREGAMENTO_INICIAL FROM "
                             "MERVA_FIS.MDFE WHERE ID_MDFE = :ID"),
              {{"ID", id}})
            .toString(),
        QStringLiteral("F/701/702/1/PR"));
}

} // namespace
