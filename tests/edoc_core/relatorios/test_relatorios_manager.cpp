/*
 * Checks printed conference copies of freight and invoice documents, and delivery receipts with
 * their traceability summary, first as data read from the database and then as text in the
 * finished PDF. Each test fills tables, selects documents through a numbered key list or a list of
 * ids, and passes the records it reads to the function that builds the report. The data checks
 * come first and need no outside program. The text checks turn the report into a PDF and read it
 * back with pdftotext, and are skipped when that program is not installed.
 */
#include "edoc_core/relatorios/comprovante_consulta.h"
#include "edoc_core/relatorios/comprovante_rastreabilidade.h"
#include "edoc_core/relatorios/relatorios_conferencia.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "support/test_database.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the report into a temporary folder, has pdftotext print the text to standard output and
// cuts that text at the form feeds that end the pages. Empty pieces are dropped, so the one after
// the last form feed does not count as a page, but neither would a page without any text. The
// folder goes away on return, so the text has to be read before then.
QStringList paginasDoRelatorio(const report::Document& documento)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("relatorio.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // The output is read only after the program has ended or 60 seconds have passed. If it could
    // not run, the list comes back empty and the size checks in the callers fail before a page is
    // indexed.
    processo.waitForFinished(60000);
    return QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// In this 44 digit key the nine digits from index 25 on are 000003150, the note number that the
// document description is expected to repeat after "NF".
const QString kChaveNFeDacte = QStringLiteral("41261276543210000198550010000031501100031500");

// CT-e 501 (electronic, key list 5) with its amounts, two service components, an NF-e and a paper
// note, its own truck and a third party's trailer; CT-e 502 without services or vehicles.
class DacteConferenciaTest : public ::testing::Test
{
protected:
    // CT-e 501 gets every amount that the table of values in the test looks up, while 502 is
    // inserted without amounts, so its columns stay null and show what an absent value prints as.
    void SetUp() override
    {
        b.exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, EMITENTE_RAZAO_SOCIAL, MRODO_RNTRC, "
            "VALOR_TOTAL_CARGA, VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_PRESTACAO_SERV_RECEBER, ICMS_BASE_CALCULO, "
            "ICMS_ALIQUOTA, ICMS_ALIQUOTA_REDUCAO, ICMS_VALOR, CTESUB_VALOR_DOCUMENTO, REMETENTE_CNPJ) "
            "VALUES (501, 1, 2001, 'D', 'Transportes Demonstração Ltda', '12345678', 154321.5, 3200, 3200, 3200, 12, "
            "0, 384, 2987.65, '76543210000198')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, "
                              "EMITENTE_RAZAO_SOCIAL) VALUES (502, 1, 2002, 'D', 'Transportes Demonstração Ltda')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (95001, 'FRETE PESO')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (95002, 'PEDAGIO')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, "
                              "CODIGO_MATERIAL, VALOR) VALUES (1, 501, 95001, 3000)"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, "
                              "CODIGO_MATERIAL, VALOR) VALUES (2, 501, 95002, 1200.4)"));
        // The first document is known by its access key alone and the second by model, series and
        // number alone. That difference is what makes one come out as "NFe" and the other as "NF".
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) "
                              "VALUES (1, 501, '%1')")
                   .arg(kChaveNFeDacte));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO_DOCUMENTO, SERIE, "
                              "NUMERO_DOCUMENTO) VALUES (2, 501, '01', '1', '777')"));
        // PROPRIEDADE 'P' comes without owner columns, so the name and RNTRC of this vehicle's
        // carrier have to be taken from the CT-e. The 'T' vehicle below brings its own.
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, UF, PROPRIEDADE, "
                              "CAPACIDADE_KG) VALUES (1, 501, 'ABC1D23', 'PR', 'P', 32000)"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, UF, PROPRIEDADE, "
                              "CAPACIDADE_KG, PROPRIETARIO_NOME, PROPRIETARIO_CPF_CNPJ, PROPRIETARIO_RNTRC) "
                              "VALUES (2, 501, 'XYZ9K87', 'SC', 'T', 28000, 'Agregado Silva', '28461539060', '87654321')"));
        // The list is emptied before the two ids go in, so ids left there earlier cannot add
        // documents to the reading. The number 5 must match the one the test passes to
        // lerCTesConferencia.
        LimpaClausulaIn(5);
        InsereClausulaIn(5, 501);
        InsereClausulaIn(5, 502);
    }

    TestDatabase b;
};

TEST_F(DacteConferenciaTest, ServicosTransportadoresEValoresEmFormatoBrasileiro)
{
    const std::vector<CTeConferencia> ctes = lerCTesConferencia(5, false);
    // This stops the test when the size is wrong, because ctes[0] and ctes[1] are indexed below.
    // The checks also rely on 501 coming before 502.
    ASSERT_EQ(ctes.size(), 2u);
    const CTeConferencia& cte = ctes[0];
    ASSERT_EQ(cte.servicos.size(), 2u);
    EXPECT_EQ(cte.servicos[1].value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("PEDAGIO"));
    ASSERT_EQ(cte.transportadores.size(), 2u);
    // An own vehicle is carried by the issuer with its RNTRC; a third party's by its owner.
    EXPECT_EQ(cte.transportadores[0].value(QStringLiteral("NOME")).toString(), QStringLiteral("Transportes Demonstração Ltda"));
    EXPECT_EQ(cte.transportadores[0].value(QStringLiteral("RNTRC")).toString(), QStringLiteral("12345678"));
    EXPECT_EQ(cte.transportadores[1].value(QStringLiteral("NOME")).toString(), QStringLiteral("Agregado Silva"));
    EXPECT_EQ(cte.transportadores[1].value(QStringLiteral("RNTRC")).toString(), QStringLiteral("87654321"));
    ASSERT_EQ(cte.documentos.size(), 2u);
    // The expected text is built from the key itself: "CHAVE: ", the 44 digits, " NF " and then
    // 000003150, with its leading zeros kept.
    EXPECT_EQ(cte.documentos[0].value(QStringLiteral("DOCUMENTO_DESCRICAO")).toString(),
              QStringLiteral("CHAVE: ") + kChaveNFeDacte + QStringLiteral(" NF ") + kChaveNFeDacte.mid(25, 9));
    EXPECT_EQ(cte.documentos[0].value(QStringLiteral("TIPO_DOCUMENTO")).toString(), QStringLiteral("NFe"));
    EXPECT_EQ(cte.documentos[1].value(QStringLiteral("TIPO_DOCUMENTO")).toString(), QStringLiteral("NF"));
    EXPECT_TRUE(ctes[1].servicos.empty());
    EXPECT_TRUE(ctes[1].transportadores.empty());

    // Pairs a column of the record with its printed form: a dot between thousands, a comma before
    // two decimals. 154321.5 becomes 154.321,50, and a stored zero still prints as 0,00.
    // VALOR_PREST_SERVICO_TOTAL is the name in the record read, while the table column filled in
    // SetUp is VALOR_PRESTACAO_SERVICO_TOTAL.
    const struct
    {
        const char* coluna;
        const char* texto;
    } valores[] = {{"VALOR_TOTAL_CARGA", "154.321,50"}, {"VALOR_PREST_SERVICO_TOTAL", "3.200,00"},
                   {"VALOR_PRESTACAO_SERV_RECEBER", "3.200,00"}, {"ICMS_BASE_CALCULO", "3.200,00"},
                   {"ICMS_ALIQUOTA", "12,00"}, {"ICMS_ALIQUOTA_REDUCAO", "0,00"}, {"ICMS_VALOR", "384,00"},
                   {"CTESUB_VALOR_DOCUMENTO", "2.987,65"}};
    for (const auto& v : valores)
        EXPECT_EQ(valorDacteConferencia(cte.cte, QLatin1String(v.coluna)), QLatin1String(v.texto)) << v.coluna;
    // A null amount gives empty text and not 0,00, so a reader can tell a missing value from a
    // zero one.
    EXPECT_EQ(valorDacteConferencia(ctes[1].cte, QStringLiteral("CTESUB_VALOR_DOCUMENTO")), QString());

    // The checks on the data have already run at this point, so a machine without pdftotext loses
    // only those on the printed text.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    int contador = 0;
    // Both CT-es go into one report and each fills one page, so page 0 belongs to 501 and page 1
    // to 502.
    const QStringList paginas = paginasDoRelatorio(relatorioDacteConferencia(ctes, false, contador));
    ASSERT_EQ(paginas.size(), 2);
    for (const char* texto : {"COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO", "FRETE PESO", "3.000,00", "PEDAGIO",
                              "1.200,40", "TRANSPORTADORES", "ABC1D23", "XYZ9K87", "Agregado Silva", "87654321",
                              "32.000,00", "154.321,50", "2.987,65", "384,00", "1/1"})
        EXPECT_TRUE(paginas[0].contains(QString::fromUtf8(texto))) << texto;
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("1/2")));
    // The third party's name belongs to 501 only. Finding it here would mean that the carriers of
    // one CT-e were carried over to the next.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("Agregado Silva")));
}

// Two notes with outbound notes: 1 (order 71, with traceability lines) and 2 (order 72, without).
class RastreabilidadeComprovanteTest : public ::testing::Test
{
protected:
    // Builds two parallel chains from n: note n with number 500 + n, order 70 + n with number 9070
    // + n, and the outbound note that joins them. For n = 1 that is note 501, order 71 and order
    // number 9071. Traceability is then added to order 71 alone, so the two notes differ in
    // nothing else that matters here.
    void SetUp() override
    {
        for (int n = 1; n <= 2; ++n) {
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                                  "FORMA_EMISSAO, NOME_DEST, CODIGO_EMPRESA, VALOR_TOTAL) "
                                  "VALUES (%1, %2, 1, 'A', 1, 'Mercado Central', 1, 100)")
                       .arg(n)
                       .arg(500 + n));
            b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) "
                                  "VALUES (%1, 1, %2)")
                       .arg(70 + n)
                       .arg(9070 + n));
            // The marker %1 stands twice and one arg() call fills both places, so the outbound
            // note has the same id as its note. The next arg() fills %2 with the order.
            b.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                  "SEQUENCIAL_PEDIDO) VALUES (%1, %1, %2)")
                       .arg(n)
                       .arg(70 + n));
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE, "
                                  "QUANTIDADE, VOLUMES, VALOR_UNITARIO) VALUES (%1, %1, 'CAIXA', 'CX', 1, 1, 100)")
                       .arg(n));
        }
        b.exec(QStringLiteral("INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES (41, 'PICANHA BOVINA')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO_RASTREABILIDADE (ID_PEDIDO_RASTREABILIDADE, "
                              "SEQUENCIAL_PEDIDO, CODIGO_MATERIAL, LOTE, SIF, DATA_PRODUCAO, DATA_VALIDADE, QUANTIDADE, "
                              "PESO) VALUES (1, 71, 41, 'L2612-0415', '3318', TO_DATE('05/12/2026', 'DD/MM/YYYY'), "
                              "TO_DATE('04/01/2027', 'DD/MM/YYYY'), 12, 1234.5)"));
        b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_RECIBO_PGTO_ENTREGA) "
                              "VALUES (1, 1)"));
        // The row of company 1 is held open for the whole test and handed to the report by
        // pointer. A later change to the table is seen only after the query is closed and opened
        // again.
        parametros.setSqlText(QStringLiteral("SELECT * FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
        parametros.open();
    }

    TestDatabase b;
    // Declared after the TestDatabase member and therefore destroyed before it, so the open query
    // does not outlive the database it reads.
    db::Query parametros;
};

TEST_F(RastreabilidadeComprovanteTest, ResumoEmPaginaPropriaSoComLinhasEReciboDePagamentoSoSemElas)
{
    // Only the orders of the receipts read (key list 13) count.
    std::vector<ReciboComprovante> recibos = lerRecibosComprovante({2}, 13);
    // lerRastreabilidadeComprovante takes no argument and works from the keys that the
    // lerRecibosComprovante call before it left behind, so the order of the two calls matters.
    // With note 2 alone the order is 72, which has no lines, although a line for order 71 is in
    // the table.
    EXPECT_TRUE(lerRastreabilidadeComprovante().empty());
    report::Document semLinhas = documentoComprovantesRastreados(recibos, 13, &parametros, lerRastreabilidadeComprovante());
    EXPECT_EQ(semLinhas.pageCount(), 1);

    // Reading the receipts again replaces the earlier selection. Order 71 is now among them, so
    // the same call without arguments finds its single line.
    recibos = lerRecibosComprovante({1, 2}, 13);
    const std::vector<QVariantMap> linhas = lerRastreabilidadeComprovante();
    ASSERT_EQ(linhas.size(), 1u);
    // The line stores only the internal order id 71; the number 9071 comes from the order's own
    // row.
    EXPECT_EQ(linhas[0].value(QStringLiteral("NUMERO_PEDIDO")).toInt(), 9071);
    const report::Document comLinhas = documentoComprovantesRastreados(recibos, 13, &parametros, linhas);
    // Both receipts fit on the first page and the summary takes the second.
    EXPECT_EQ(comLinhas.pageCount(), 2);
    // Without receipts there is nothing for the summary to close.
    EXPECT_EQ(documentoComprovantesRastreados({}, 13, &parametros, linhas).pageCount(), 0);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    const QStringList paginas = paginasDoRelatorio(comLinhas);
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("RASTREABILIDADE")));
    // The quantity prints with two decimals and the weight with three: 12 becomes 12,00 and 1234.5
    // becomes 1.234,500.
    for (const char* texto : {"RASTREABILIDADE DOS PRODUTOS ENTREGUES", "9071", "PICANHA BOVINA", "L2612-0415", "3318",
                              "05/12/2026", "04/01/2027", "12,00", "1.234,500"})
        EXPECT_TRUE(paginas[1].contains(QString::fromUtf8(texto))) << texto;
    // The payment receipt only closes receipts without a summary, and only when the company prints it.
    EXPECT_FALSE(paginas.join(QString()).contains(QStringLiteral("RECIBO DE PAGAMENTO NA ENTREGA")));
    // value(0) gives an empty text when there is no page, so a failed conversion shows up as a
    // failed check and not as an index out of range.
    EXPECT_TRUE(paginasDoRelatorio(semLinhas).value(0).contains(QStringLiteral("RECIBO DE PAGAMENTO NA ENTREGA")));
    b.exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 0"));
    // Without closing and opening, the query would still hold the row fetched in SetUp, where the
    // flag is 1, and the payment receipt would still be printed.
    parametros.close();
    parametros.open();
    EXPECT_FALSE(paginasDoRelatorio(documentoComprovantesRastreados(lerRecibosComprovante({2}, 13), 13, &parametros, {}))
                     .value(0)
                     .contains(QStringLiteral("RECIBO DE PAGAMENTO NA ENTREGA")));
}

// The note's copy lists its instalments of positive value with their due dates.
TEST(DanfeConferencia, DuplicatasDeValorPositivoComVencimento)
{
    TestDatabase b;
    b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                          "CODIGO_EMPRESA, VALOR_TOTAL) VALUES (11, 611, 1, 'D', 1, 3000)"));
    b.exec(QStringLiteral("INSERT INTO MERVA_NFE.FATURA_NOTA (ID_NOTA_FISCAL, NUMERO_FATURA) VALUES (11, '611')"));
    // Each text is the whole VALUES list of one row. The first and third instalments add up to the
    // note's 3000; the second has value 0 and is there to be left out.
    const char* duplicatas[] = {"1, 11, TO_DATE('10/01/2027', 'DD/MM/YYYY'), 1500",
                                "2, 11, TO_DATE('10/02/2027', 'DD/MM/YYYY'), 0",
                                "3, 11, TO_DATE('10/03/2027', 'DD/MM/YYYY'), 1500"};
    for (const char* d : duplicatas)
        b.exec(QStringLiteral("INSERT INTO MERVA_NFE.DUPLICATA_NOTA (ID_DUPLICATA, ID_NOTA_FISCAL, VENCIMENTO, VALOR) "
                              "VALUES (%1)")
                   .arg(QLatin1String(d)));
    LimpaClausulaIn(5);
    InsereClausulaIn(5, 11);
    const std::vector<NotaConferencia> notas = lerNotasConferencia(5);
    ASSERT_EQ(notas.size(), 1u);
    // Three rows were inserted but two are read, so the zero instalment is already gone from the
    // data before anything is printed.
    ASSERT_EQ(notas[0].faturas.size(), 2u);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    // The pages are joined because these checks are about the content and should not depend on
    // where a page ends.
    const QString texto = paginasDoRelatorio(relatorioDanfeConferencia(notas, false)).join(QString());
    EXPECT_TRUE(texto.contains(QStringLiteral("FATURA / DUPLICATAS")));
    // In raw mode pdftotext puts the cells of one row on one line, so the invoice number, due date
    // and value can be matched together as a single text.
    EXPECT_TRUE(texto.contains(QStringLiteral("611 10/01/2027 1.500,00"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("611 10/03/2027 1.500,00")));
    EXPECT_FALSE(texto.contains(QStringLiteral("10/02/2027")));
}

} // namespace
