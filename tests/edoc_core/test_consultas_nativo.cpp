/*
 * Checks database lookups and updates by writing rows with SQL, calling a method and comparing its
 * answer or the rows it leaves. The tests combine rows they insert themselves with rows they
 * expect to be there already, such as invoice 601 or CT-e 305, so the identifiers must agree with
 * that base data. Several tests change one column between two calls, to show that this column
 * alone decides the answer. Where a warning dialog is expected, its reply is queued before the
 * call.
 */
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/relatorios/relatorio_abastecimento.h"
#include "frame/U_MERVA.h"
#include "manager_fixture.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/report.h"

#include <QDir>

namespace {

class ConsultasTest : public ManagerTest
{
protected:
    // Writes one usage row: an outbound note took usadas units of an item from an inbound note,
    // leaving disponiveis. The balance runs on from row to row: of 30 units, a first note using 10
    // leaves 20 and a second using 5 leaves 15.
    void controle(int id, int entrada, int material, int saida, double usadas, double disponiveis)
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                            "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, SEQUENCIAL_NOTA_SAIDA, UNIDADES_UTILIZADAS, "
                            "UNIDADES_DISPONIVEIS) VALUES (:id, :e, :m, :s, :u, :d)"),
             {{"id", id}, {"e", entrada}, {"m", material}, {"s", saida}, {"u", usadas}, {"d", disponiveis}});
    }
    // Reads the balance from the table itself, so the expectations check what was stored rather
    // than something returned by the call under test.
    double disponiveis(int id)
    {
        return valor(QStringLiteral("SELECT UNIDADES_DISPONIVEIS FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO "
                                    "WHERE ID_CONTROLE_ICMSST_RETIDO = :id"),
                     {{"id", id}})
            .toDouble();
    }
};

TEST_F(ConsultasTest, UndoingAnInvoiceGivesItsRetainedUnitsBackToTheOtherNotes)
{
    // These 30 units are the total behind rows 1 and 2, and the 8 units inserted next are the
    // total behind rows 3 and 4. The restored balances below can be checked against them.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE) "
                        "VALUES (70, 1001, 30)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE) "
                        "VALUES (71, 2002, 8)"));
    controle(1, 70, 1001, 500, 10, 20); // the note being undone
    controle(2, 70, 1001, 501, 5, 15);  // another note of the same item
    controle(3, 71, 2002, 500, 8, 0);
    controle(4, 71, 2002, 502, 8, 0);   // the other note used all of it: nothing to give back

    // Row 2 gets the 10 units of note 500 back: 15 + 10 = 25, which is also 30 less its own 5. Row
    // 4 stays at 0, since its own 8 units use up the whole item; merely adding the 8 units of row
    // 3 would give 8. Row 1, of the undone note, is left as it was.
    restaurarControleICMSSTRetido(QStringLiteral("500"));
    EXPECT_EQ(disponiveis(2), 25);
    EXPECT_EQ(disponiveis(4), 0);
    EXPECT_EQ(disponiveis(1), 20);

    // Deletion follows the restore, which ran while the rows of note 500 were still in the table.
    // Rows 1 and 3 go; rows 2 and 4 remain.
    excluirControleICMSSTRetido(500);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO")).toInt(), 2);

    db::Query Q_VerificaControle;
    Q_VerificaControle.setSql(sqlVerificaControle());
    // The hook has to run between setSql and open, because it prepares the query for note 501
    // before it executes. Row 2 is the one row of that note.
    Q_VerificaControleBeforeOpen(Q_VerificaControle, 501);
    Q_VerificaControle.open();
    EXPECT_EQ(Q_VerificaControle.recordCount(), 1);

    // A first row without an inbound note stops at once.
    controle(5, 0, 1001, 600, 3, 0);
    // Row 6 does name inbound note 70, but row 5 of the same outbound note comes first with 0. Row
    // 2 therefore keeps 25; adding the 3 units of row 6 would show as 28.
    controle(6, 70, 1001, 600, 3, 0);
    restaurarControleICMSSTRetido(QStringLiteral("600"));
    EXPECT_EQ(disponiveis(2), 25);
}

TEST_F(ConsultasTest, LookupsAnswerTheirValueOrEmpty)
{
    EXPECT_TRUE(verificarPermiteContingenciaFSDA(1));
    EXPECT_FALSE(verificarPermiteContingenciaFSDA(2));
    // A NULL parameter counts as permission, while a company without a row, 99 below, is refused.
    // Code that treats both as "no value" would break one of the two.
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = NULL WHERE CODIGO_EMPRESA = 2"));
    EXPECT_TRUE(verificarPermiteContingenciaFSDA(2));
    EXPECT_FALSE(verificarPermiteContingenciaFSDA(99));

    exec(QStringLiteral("UPDATE MERVA_VEN.CATEGORIA_PEDIDO SET CNPJ_INTERMEDIADOR = '11222333000181', "
                        "IDENTIFICACAO_PERFIL = 'loja-demo' WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 1"));
    // The invoice reaches the intermediary through its category: 601 points to category 1, whose
    // CNPJ and profile were just filled in. Invoice 602 yields empty strings instead of an error.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CATEGORIA = 1 WHERE ID_NOTA_FISCAL = 601"));
    EXPECT_EQ(buscarCNPJIntermediadorNFe(601), QStringLiteral("11222333000181"));
    EXPECT_EQ(buscarPerfilIntermediadorNFe(601), QStringLiteral("loja-demo"));
    EXPECT_TRUE(buscarCNPJIntermediadorNFe(602).isEmpty());
    EXPECT_TRUE(buscarPerfilIntermediadorNFe(602).isEmpty());

    // The point of sale has its own category table in another schema, so category 7 is created
    // there with a different CNPJ. A receipt that does not exist gives category 0, and an unknown
    // category gives an empty CNPJ.
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                        "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL) VALUES (7, 'Aplicativo', '99888777000166', 'app')"));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CUPOM (ID_CUPOM, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (900, 7)"));
    EXPECT_EQ(buscarCategoriaCupom(900), 7);
    EXPECT_EQ(buscarCategoriaCupom(901), 0);
    EXPECT_EQ(buscarCNPJIntermediadorPDV(7), QStringLiteral("99888777000166"));
    EXPECT_EQ(buscarPerfilIntermediadorPDV(7), QStringLiteral("app"));
    EXPECT_TRUE(buscarCNPJIntermediadorPDV(8).isEmpty());

    // Category 2 is what turns the answer to 1. CT-e 301 and an identifier that does not exist
    // both give 0, so the result does not tell them apart.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ID_CATEGORIA_CTE = 2 WHERE ID_CTE = 302"));
    EXPECT_EQ(verificarDocumentoForaSistema(302), 1);
    EXPECT_EQ(verificarDocumentoForaSistema(301), 0);
    EXPECT_EQ(verificarDocumentoForaSistema(9999), 0);

    double empresa = 0;
    QString modelo;
    // With the column emptied, the "58" expected below can come only from a default, 58 being the
    // fiscal model code of the MDF-e. The company and model are output arguments, hence the ASSERT
    // before they are read.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET MODELO_CODIGO_DOCUMENTO = NULL WHERE ID_MDFE = 2"));
    ASSERT_TRUE(buscarEmpresaModeloMDFe(2, empresa, modelo));
    EXPECT_EQ(empresa, 1);
    EXPECT_EQ(modelo, QStringLiteral("58"));
    EXPECT_FALSE(buscarEmpresaModeloMDFe(9999, empresa, modelo));
}

TEST_F(ConsultasTest, ASlaughterTallyCountsWhenClosedAndNotApproved)
{
    // The rows build the path from purchase order 40 to settlement 1, to slaughter lot 10 and on
    // to tally 3. The tally starts without a closing date, so the first check is false.
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (1, 40)"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE) "
                        "VALUES (10, TO_DATE('05/03/2026', 'DD/MM/YYYY'))"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (1, 10)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, "
                        "FECHAMENTO_DATA, SITUACAO) VALUES (3, TO_DATE('05/03/2026', 'DD/MM/YYYY'), NULL, 'P')"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) "
                        "VALUES (3, 10)"));
    EXPECT_FALSE(verificarApuracaoSigSifFechada(40));
    exec(QStringLiteral("UPDATE MERVA_PCP.SIGSIF_APURACAO_ABATE SET FECHAMENTO_DATA = SYSDATE"));
    EXPECT_TRUE(verificarApuracaoSigSifFechada(40));
    // The tally is still closed here, but status 'A' rules it out: both conditions must hold.
    // Order 41 has no settlement and gives false as well.
    exec(QStringLiteral("UPDATE MERVA_PCP.SIGSIF_APURACAO_ABATE SET SITUACAO = 'A'"));
    EXPECT_FALSE(verificarApuracaoSigSifFechada(40));
    EXPECT_FALSE(verificarApuracaoSigSifFechada(41));
}

TEST_F(ConsultasTest, DocumentChecksReadOrdersTitlesAndReceipts)
{
    // Invoices 603 and 604 differ in their order: 4400 gets an occurrence item below and 4401 does
    // not, which is what separates the two VerificaBO answers.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
                        "VALUES (880, 603, 4400)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
                        "VALUES (881, 604, 4401)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
                        "SEQUENCIAL_PEDIDO) VALUES (1, 4400)"));
    EXPECT_TRUE(VerificaBO(603));
    EXPECT_FALSE(VerificaBO(604));

    // Title 1 has nothing received and no settlement date; title 2 is received in full, 100 of
    // 100, and settled. They are reused below, first through notes 880 and 881, then through CT-es
    // 301 and 302.
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, VALOR_RECEBIDO, DATA_BAIXA) "
        "VALUES (1, 100, 0, NULL)"));
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, VALOR_RECEBIDO, DATA_BAIXA) "
        "VALUES (2, 100, 100, SYSDATE)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (1, 880)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (2, 881)"));
    // List 9 is cleared first so that no earlier value takes part. With 881 its one title is
    // settled and the answer is true; adding 880, with no clearing in between, brings in open
    // title 1 and turns it false.
    LimpaClausulaIn(9);
    InsereClausulaIn(9, 881.0);
    EXPECT_TRUE(semTitulosEmAberto());
    InsereClausulaIn(9, 880.0);
    EXPECT_FALSE(semTitulosEmAberto());

    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) VALUES (301, 1)"));
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) VALUES (302, 2)"));
    EXPECT_FALSE(cteTemRecebimento(301));
    EXPECT_TRUE(cteTemRecebimento(302));
    // CT-e 303 was given no title here, and that counts as no receipt.
    EXPECT_FALSE(cteTemRecebimento(303));
}

TEST_F(ConsultasTest, TheServerDateComesFromThePointOfSaleConnection)
{
    // Just the dates are compared, because the two calls read the clock at different moments.
    EXPECT_EQ(fDataServidor().date(), BuscaDataHoraServidor().date());
    EXPECT_EQ(ServerDate().date(), BuscaDataHoraServidor().date());
    EXPECT_TRUE(GetNomeDiretorioTemp().endsWith(QDir::separator()));

    // A point-of-sale connection that cannot open.
    db::Database pdv(QStringLiteral("DBXConnection"));
    pdv.setParams({QStringLiteral("SERVER NAME=") + pastaHost.filePath(QStringLiteral("nada/pdv.db"))});
    try {
        fDataServidor();
        FAIL() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao buscar a Data Servidor"));
    }
    // Unlike fDataServidor, which replaces the failure with its own message, ServerDate lets a
    // different one through. The catch is wider for that reason, and messageOf extracts the text.
    try {
        ServerDate();
        FAIL() << "sem erro";
    } catch (const std::exception& e) {
        EXPECT_NE(platform::messageOf(e), QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

TEST_F(ConsultasTest, TheFuelSupplyOrdersOfTheTickedCTeArePrintedTwoAPage)
{
    // The callbacks below capture these locals by reference, so ticking 305 later takes effect
    // without building the form again, and the counters add up over all the calls of the test.
    QList<double> marcados;
    QStringList passos;
    int previews = 0;
    QStringList textos;
    const FormularioAbastecimento formulario{
        [&] { return marcados; },
        [&](bool travar) { passos << (travar ? QStringLiteral("trava") : QStringLiteral("destrava")); },
        [&](report::Report& relatorio) {
            ++previews;
            const report::Document documento = relatorio.generate();
            // Two orders fit on one page. A failed ASSERT leaves just this lambda, before the
            // throw, so the EXPECT_THROW further down would fail too.
            ASSERT_EQ(documento.pageCount(), 1);
            textos = documento.page(0).texts();
            throw platform::Error(QStringLiteral("falha na prévia"));
        },
    };

    dialogs.answer(ui::Button::Ok);
    previewAbastecimentoViagem(false, formulario);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Não foi Encontrado Dados para a Impressão!")});
    EXPECT_EQ(previews, 0);

    // CT-e 305 belongs to trip 401, which has two open orders; a cancelled one stays out.
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
                        "CODIGO_ORDEM, CODIGO_FORNECEDOR, CODIGO_VEICULO, CODIGO_MATERIAL, COMPLETAR_TANQUE, "
                        "QUANTIDADE_LITROS, DATA_CANCELAMENTO) VALUES (3, 401, 5003, 801, 701, 9001, 0, 80, SYSDATE)"));
    marcados = {305};
    EXPECT_THROW(previewAbastecimentoViagem(false, formulario), platform::Error);
    EXPECT_EQ(previews, 1);
    // The list covers both calls so far: the empty selection never locked the form, and the
    // failing preview unlocked it although an exception was on its way out.
    EXPECT_EQ(passos, (QStringList{QStringLiteral("trava"), QStringLiteral("destrava")}));
    const QString todos = textos.join(QLatin1Char('\n'));
    EXPECT_TRUE(todos.contains(QStringLiteral("ORDEM DE ABASTECIMENTO Nº 5001")));
    EXPECT_TRUE(todos.contains(QStringLiteral("ORDEM DE ABASTECIMENTO Nº 5002")));
    EXPECT_FALSE(todos.contains(QLatin1String("5003")));
    EXPECT_TRUE(todos.contains(QLatin1String("COMPLETAR O TANQUE")));
    EXPECT_TRUE(todos.contains(QLatin1String("350 LITROS")));
    EXPECT_TRUE(todos.contains(QStringLiteral("Posto Rodovia Demonstração Ltda")));
    EXPECT_TRUE(todos.contains(QLatin1String("ABC1D23")));

    // Printed without the preview; a category of typed documents prints nothing.
    {
        // The capture takes the printed output while it is in scope. Both orders go out as one
        // document.
        report::PrintCapture impressora;
        previewAbastecimentoViagem(true, formulario);
        EXPECT_EQ(impressora.documents().size(), 1u);
    }
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ID_CATEGORIA_CTE = 2 WHERE ID_CTE = 305"));
    dialogs.answer(ui::Button::Ok);
    previewAbastecimentoViagem(true, formulario);
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não foi Encontrado Dados para a Impressão!"));
}

} // namespace
