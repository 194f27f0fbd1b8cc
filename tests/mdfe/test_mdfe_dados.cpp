/*
 * Checks how the manifest editor fills, locks, totals and saves its fields. Each test opens
 * manifest 9 through `altera`, whose callback types into the controls and compares the shared data
 * set while the form is shown, then leaves through `saiSemGravar`. Answers for dialogs are queued
 * before the action that raises them. Cases looped inside one test share a database and a growing
 * message log, so each case sets its own starting values and, where messages matter, compares only
 * those added since it began.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

namespace {

// The editor's general data, totals and seals on the demo database: manifest 9 is open for
// typing; products 1001 (soybeans, classification 1201) and 2002 (maize, 1005, with a GTIN).
class DadosTest : public MDFeTest
{
protected:
    void SetUp() override { abreLista(); }

    // Reads the data set the editor is working on, so values typed but not yet saved are visible
    // here.
    QString campo(const char* nome) { return manifesto().fieldByName(QLatin1String(nome)).asString(); }

    // Replaces the documents of a manifest: model kind, own cargo value and weight, CT-e referred to.
    void documentos(int idMdfe, const std::vector<std::tuple<int, double, double, QVariant>>& linhas)
    {
        // Clearing first makes the totals depend on `linhas` alone; an empty vector leaves the
        // manifest without documents.
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID"), {{"ID", idMdfe}});
        // Incremented before use, so the first key is 90001. Restarting on each call is fine
        // because the previous call's rows for the same manifest have just been deleted.
        int chave = 90000;
        for (const auto& [modelo, valorCarga, peso, cte] : linhas)
            exec(QStringLiteral(
                     "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                     "VALOR_TOTAL_CARGA, PESO_TOTAL_CARGA, ID_CTE) VALUES (:K, :ID, :M, :V, :P, :C)"),
                 {{"K", ++chave}, {"ID", idMdfe}, {"M", modelo}, {"V", valorCarga}, {"P", peso}, {"C", cte}});
    }
};

TEST_F(DadosTest, ProductFillsAndLocksItsDataOrWarnsAndUnlocks)
{
    // Two products without a classification, one with a numeric code and one with letters, show
    // that a product found with blank data still locks the fields.
    exec(
        QStringLiteral("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                       "ID_CLASSIFICACAO_FISCAL, CODIGO_MATERIAL) VALUES (4, '4004', 'PALLET', NULL, NULL)"));
    exec(QStringLiteral(
        "INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "ID_CLASSIFICACAO_FISCAL, CODIGO_MATERIAL) VALUES (5, 'CX-5005', 'CAIXA', NULL, NULL)"));
    const QString naoLocalizado =
        QStringLiteral("aviso: ATENÇÃO! Produto não localizado, por favor verifique!");
    struct Caso
    {
        const char* codigo;
        QString descricao, classificacao, descricaoClassificacao, ncm, gtin;
        // True when the product was found: its edits become read-only and both search buttons are
        // disabled.
        bool travado;
        // Empty when the case must raise no dialog.
        QString mensagem;
    };
    for (const Caso& c : std::vector<Caso>{
             {"2002",
              QStringLiteral("MILHO EM GRÃOS"),
              QStringLiteral("1005"),
              QStringLiteral("MILHO EM GRÃO, EXCETO PARA SEMEADURA"),
              QStringLiteral("10059010"),
              QStringLiteral("7891234100016"),
              true,
              {}},
             {"4004", QStringLiteral("PALLET"), {}, {}, {}, {}, true, {}},
             {"CX-5005", QStringLiteral("CAIXA"), {}, {}, {}, {}, true, {}},
             {"9999", {}, {}, {}, {}, {}, false, naoLocalizado},
             {"", {}, {}, {}, {}, {}, false, {}},
         }) {
        SCOPED_TRACE(c.codigo);
        // The log is never cleared between cases, so its size now marks where this case's messages
        // start.
        const qsizetype antes = mensagens().size();
        // An answer is queued only when a warning is due.
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            // Start from a registered product, so that each case shows what it changes.
            escreve(ed, "edtProdutoPredominante", QStringLiteral("1001"));
            EXPECT_EQ(campo("CODIGO_NCM"), QStringLiteral("12019000"));
            // Product 1001 has already put 12019000 in the NCM, so stale data would show. Code
            // 9999, for example, has to blank the NCM, raise one warning and leave the edits
            // writable.
            escreve(ed, "edtProdutoPredominante", QLatin1String(c.codigo));
            EXPECT_EQ(campo("CODIGO_PRODUTO"), QLatin1String(c.codigo)) << "the code always stays";
            // Clearing the code is checked only for the code itself, the locks and the absence of
            // messages, not for the other product fields.
            if (QLatin1String(c.codigo) != QLatin1String("")) {
                EXPECT_EQ(campo("PRODUTO_PREDOMINANTE"), c.descricao);
                EXPECT_EQ(campo("CODIGO_CLASSIFICACAO"), c.classificacao);
                EXPECT_EQ(campo("CODIGO_NCM"), c.ncm);
                EXPECT_EQ(campo("GTIN"), c.gtin);
            }
            // The classification's description is compared only where one is expected, which here
            // means product 2002.
            if (!c.classificacao.isEmpty()) {
                EXPECT_EQ(campo("DESCRICAO_CLASSIFICACAO_FISCAL"), c.descricaoClassificacao);
            }
            for (const char* nome : {"edtProdutoPredominanteDesc", "edtClassificacaoFiscal", "edtGTIN"})
                EXPECT_EQ(controle<ui::DBEdit>(ed, nome)->isReadOnly(), c.travado) << nome;
            EXPECT_EQ(controle<QToolButton>(ed, "btnProdutoPredominante")->isEnabled(), !c.travado);
            EXPECT_EQ(controle<QToolButton>(ed, "btnClassificacaoFiscal")->isEnabled(), !c.travado);
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DadosTest, TypedClassificationAndPostalCodesAreLookedUp)
{
    const QString cepAviso = QStringLiteral("aviso: Atenção! CEP Não Cadastrado!");
    struct Caso
    {
        const char* edit;
        const char* texto;
        // The field read after typing, which may differ from the edit: typing classification 3105
        // is checked through the NCM it brings, 31052000.
        const char* campoConferido;
        QString esperado;
        QStringList mensagens;
    };
    // An unknown classification empties the id without a message, while an unknown postal code
    // stays in its field and raises one warning.
    for (const Caso& c : std::vector<Caso>{
             {"edtClassificacaoFiscal", "3105", "CODIGO_NCM", QStringLiteral("31052000"), {}},
             {"edtClassificacaoFiscal", "7777", "ID_CLASSIFICACAO_FISCAL", {}, {}},
             {"edtClassificacaoFiscal", "", "DESCRICAO_CLASSIFICACAO_FISCAL", {}, {}},
             {"edtCEPInicial", "80010-000", "CEP_INICIAL", QStringLiteral("80010-000"), {}},
             {"edtCEPInicial", "99999-999", "CEP_INICIAL", QStringLiteral("99999-999"), {cepAviso}},
             {"edtCEPFinal", "12345-000", "CEP_FINAL", QStringLiteral("12345-000"), {cepAviso}},
             {"edtCEPFinal", "84010-000", "CEP_FINAL", QStringLiteral("84010-000"), {}},
         }) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.texto);
        const qsizetype antes = mensagens().size();
        // One OK for each expected message, queued before the editor opens.
        for (qsizetype i = 0; i < c.mensagens.size(); ++i)
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            // Without a product the classification is typed.
            escreve(ed, "edtProdutoPredominante", QString());
            escreve(ed, "edtClassificacaoFiscal", QStringLiteral("1201"));
            // Proves the starting point: 1201 resolves to id 1, so the 7777 case really shows the
            // id being cleared rather than never set.
            EXPECT_EQ(campo("ID_CLASSIFICACAO_FISCAL"), QStringLiteral("1"));
            escreve(ed, c.edit, QLatin1String(c.texto));
            EXPECT_EQ(campo(c.campoConferido), c.esperado);
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagens);
    }
}

TEST_F(DadosTest, PostalCodeSearchListsOnlyTheChosenStatesCities)
{
    // The unfiltered search must list exactly this many rows.
    const int todos = valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.CEP")).toInt();
    struct Caso
    {
        const char* uf;
        const char* botao;
        const char* campoUf;
        const char* campoCep;
        QString ufsListadas; // distinct, or "*" for every postal code
    };
    // With a state chosen, only its cities may appear; with none, every postal code does. The
    // value containing a quote matches no state, so the list must be empty and, by the check at
    // the end, no error may be raised.
    for (const Caso& c : std::vector<Caso>{
             {"SP", "btnCEPFinal", "UF_DESCARREGAMENTO_FINAL", "CEP_FINAL", QStringLiteral("SP")},
             {"PR", "btnCEP_INICIAL", "UF_CARREGAMENTO_INICIAL", "CEP_INICIAL", QStringLiteral("PR")},
             {"", "btnCEPFinal", "UF_DESCARREGAMENTO_FINAL", "CEP_FINAL", QStringLiteral("*")},
             {"S'P", "btnCEPFinal", "UF_DESCARREGAMENTO_FINAL", "CEP_FINAL", QString()},
         }) {
        SCOPED_TRACE(c.uf);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            // Set straight on the field, because the search takes the state from the manifest
            // rather than from the control that shows it.
            manifesto().fieldByName(QLatin1String(c.campoUf)).setValue(QLatin1String(c.uf));
            QString escolhido;
            modals.answer([&](QDialog& dialogo) {
                auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(dialogo);
                db::Query& q = *pesquisa.Query;
                QStringList ufs;
                // Collects the distinct states listed. One city of PR slipping into a search for
                // SP would give two names joined by a comma and fail the comparison.
                for (q.first(); !q.eof(); q.next())
                    if (!ufs.contains(q.fieldByName(QStringLiteral("UF")).asString()))
                        ufs << q.fieldByName(QStringLiteral("UF")).asString();
                if (c.ufsListadas == QLatin1String("*")) {
                    EXPECT_EQ(q.recordCount(), todos);
                } else
                    EXPECT_EQ(ufs.join(QLatin1Char(',')), c.ufsListadas);
                // With nothing to pick the dialog is rejected, `escolhido` stays empty and the
                // check on the postal code field is skipped.
                if (q.isEmpty())
                    return int(QDialog::Rejected);
                // The loop above left the cursor past the last row, so it goes back before a code
                // is read.
                q.first();
                escolhido = q.fieldByName(QStringLiteral("CEP")).asString();
                return int(QDialog::Accepted);
            });
            clica(ed, c.botao);
            if (!escolhido.isEmpty()) {
                // The accepted row's code has to arrive in the field that belongs to the button
                // clicked.
                EXPECT_EQ(campo(c.campoCep), escolhido);
            }
            saiSemGravar(ed);
        });
    }
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DadosTest, TotalsFollowTheDocumentsAndKeepATypedValue)
{
    // Any CT-e with cargo will do, but its value must be above zero to be told apart from an empty
    // total; MIN makes the choice repeatable.
    const QVariant cte =
        valor(QStringLiteral("SELECT MIN(ID_CTE) FROM MERVA_FIS.CTE WHERE VALOR_TOTAL_CARGA > 0"));
    const double valorCte =
        valor(QStringLiteral("SELECT VALOR_TOTAL_CARGA FROM MERVA_FIS.CTE WHERE ID_CTE = :C"), {{"C", cte}})
            .toDouble();
    struct Caso
    {
        const char* nome;
        std::vector<std::tuple<int, double, double, QVariant>> docs;
        // Zero stands for nothing typed, and the page then fills in the sums.
        double digitado;   // cargo value and weight in the row before showing the page
        QString contagens; // CT-e / CT / NF-e / NF
        double somaValor;  // the documents' sums
        double somaPeso;
    };
    // In the mixed case the value is the CT-e's own, ignoring the 5, 999 and 50 on the document
    // rows, while the weights still add up: 7 + 3 + 1 = 11. In the typed case 1500 holds when the
    // page is shown, although the documents give 10 + 20 = 30.
    for (const Caso& c : std::vector<Caso>{
             {"paper notes only", {{4, 100.10, 10, {}}, {4, 200.20, 20.5, {}}}, 0, "0/0/0/2", 300.30, 30.5},
             {"a CT-e counts only the CT-e's cargo",
              {{1, 5, 7, cte}, {3, 999, 3, {}}, {2, 50, 1, {}}},
              0,
              "1/1/1/0",
              valorCte,
              11},
             {"typed values stay", {{3, 10, 1, {}}, {3, 20, 2, {}}}, 1500, "0/0/2/0", 30, 3},
             {"no documents", {}, 0, "0/0/0/0", 0, 0},
         }) {
        SCOPED_TRACE(c.nome);
        // The rows are written before the editor opens, so it loads them with the manifest.
        documentos(9, c.docs);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            const auto total = [&](const char* nome) {
                return manifesto().fieldByName(QLatin1String(nome)).asFloat();
            };
            manifesto().fieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")).setValue(c.digitado);
            manifesto().fieldByName(QStringLiteral("TOTAL_PESO_BRUTO_CARGA")).setValue(c.digitado);
            // Showing the page is what brings the totals up to date, so the typed values have to
            // be in place before this.
            ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
            QStringList contagens;
            // Going through a number drops display formatting, and a blank text counts as 0.
            for (const char* nome : {"txtQtdeCTe", "txtQtdeCt", "txtQtdeNfe", "txtQtdeNf"})
                contagens << QString::number(controle<ui::DBText>(ed, nome)->text().toDouble());
            EXPECT_EQ(contagens.join(QLatin1Char('/')), c.contagens);
            EXPECT_NEAR(total("TOTAL_VALOR_MERCADORIA_TRANSP"), c.digitado == 0 ? c.somaValor : c.digitado,
                        0.001);
            EXPECT_NEAR(total("TOTAL_PESO_BRUTO_CARGA"), c.digitado == 0 ? c.somaPeso : c.digitado, 0.001);
            // After an inclusion the documents' sums replace even typed values, and the row is saved.
            ed.atualizaDetalhesTotais();
            EXPECT_NEAR(total("TOTAL_VALOR_MERCADORIA_TRANSP"), c.somaValor, 0.001);
            EXPECT_NEAR(total("TOTAL_PESO_BRUTO_CARGA"), c.somaPeso, 0.001);
            saiSemGravar(ed);
        });
        // Read from the table after the editor was left without saving, so the sum can only be
        // there because `atualizaDetalhesTotais` stored it.
        EXPECT_NEAR(valor(QStringLiteral(
                              "SELECT TOTAL_VALOR_MERCADORIA_TRANSP FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9"))
                        .toDouble(),
                    c.somaValor, 0.001);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DadosTest, SealsAreAddedAndDeletedFromTheTotalsPage)
{
    // Ordering by the key lists the seals in the order they were added and puts all of them in one
    // comparable string.
    const QString sql =
        QStringLiteral("SELECT LISTAGG(LACRE, ',') WITHIN GROUP (ORDER BY ID_MDFE_LACRE) FROM MERVA_FIS.MDFE_LACRE "
                       "WHERE ID_MDFE = 9");
    altera(9, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTotais);
        for (const char* lacre : {"L-1", "L-2"}) {
            modals.answer([&](QDialog& form) {
                escreve(form, "edtLacre", QLatin1String(lacre));
                clica(form, "B_Grava");
                return int(QDialog::Accepted);
            });
            clica(ed, "btnIncluirLacre");
        }
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("L-1,L-2"));
        // Deletion works on the current row, so the cursor is moved to the first seal; that L-2 is
        // what remains shows the right one went.
        ed.Q_Lacre->locate(QStringLiteral("LACRE"), QStringLiteral("L-1"));
        // Answers the confirmation that the delete button raises.
        dialogs.answer(ui::Button::Yes);
        clica(ed, "btnExcluiLacre");
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("L-2"));
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DadosTest, ASaveOverAnotherUsersChangeIsRefusedAndKeepsTheTypedText)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        auto* memo = controle<ui::DBMemo>(ed, "mmInformacoesFisco");
        ed.pgcPrincipal->setCurrentWidget(ed.tabDados);
        memo->setFocus();
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("texto de quem grava depois"));
        // Leaves the memo as a change of focus would, so its text reaches the data set before the
        // save.
        ui::runGuarded([&] { forms::leaveActiveControl(ed); });
        // Another user saves the same manifest in the meantime.
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET INFORMACAO_FISCO = 'do outro usuário' WHERE ID_MDFE = 9"));

        clica(ed, "B_Grava");
        // Asserted rather than expected because the next check indexes the first error.
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Outro usuário alterou ou excluiu este registro")))
            << erros[0].toStdString();
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("texto de quem grava depois"));
        // The refused save must leave the other user's text in the table while the memo above
        // keeps what was typed.
        EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_FISCO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9")).toString(),
                  QStringLiteral("do outro usuário"));
        // The refusal was expected; clearing it lets the final check catch only errors raised
        // while leaving.
        erros.clear();
        dialogs.answer(ui::Button::No); // leaves without saving
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
