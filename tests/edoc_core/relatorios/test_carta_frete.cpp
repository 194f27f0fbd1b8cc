/*
 * Tests the printing of freight letters at three levels: the sheet drawn for a batch, the decision
 * to reprint, and a full run against a test database. Sheets are judged by their text: carta
 * builds a letter, documentoCartasFrete draws it, and paginasPdf writes the PDF and reads it back
 * with pdftotext. The database fixture takes letters from the same helper, adds the letter and
 * CT-e ids, and holds one new and one already printed letter. A run is then checked by the
 * documents it hands over and by the emission rows it leaves.
 */
#include "edoc_core/relatorios/carta_frete.h"
#include "edoc_core/relatorios/carta_frete_banco.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "support/test_database.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both strings go through fromLatin1, so they have to stay plain ASCII: a UTF-8 accent would
// arrive as two wrong characters. The row has no letter or CT-e id; the database fixture inserts
// them afterwards.
CartaFreteImpressao carta(const char* numero, const char* ciot, bool retirarCabecalho = false)
{
    CartaFreteImpressao c;
    c.linha = {{QStringLiteral("NUMERO_CARTA_FRETE"), QString::fromLatin1(numero)},
               {QStringLiteral("REGISTRO_CIOT"), QString::fromLatin1(ciot)},
               {QStringLiteral("EMITENTE_NOME"), QStringLiteral("Transportes Modelo")},
               {QStringLiteral("NUMERO_DOCUMENTO"), 305},
               {QStringLiteral("DATA_EMISSAO"), QDate(2026, 12, 10)},
               {QStringLiteral("VALOR_COMBINADO"), 1500.0}};
    c.retirarCabecalho = retirarCabecalho;
    return c;
}

// Gives the text of the pages in sheet order, one string a page. The temporary folder is deleted
// on return, so writing, converting and reading all have to happen in here.
QStringList paginasPdf(const report::Document& documento)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("carta.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    // With -raw the text comes in the order it was drawn, and the final "-" sends it to standard
    // output instead of a file.
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a list. It is the caller's page count that stops the test.
    EXPECT_TRUE(processo.waitForFinished(60000));
    // pdftotext closes a page with a form feed, so three pages split into four strings, the last
    // one empty. Dropping the empty ones would also drop a page that has no text.
    QStringList paginas = QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\f'));
    paginas.removeAll(QString());
    return paginas;
}

// A mixed batch: each letter its own notice and header decision; three copies on each sheet.
TEST(CartaFrete, CadaCartaDoLoteTemSeuAvisoECabecalho)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    // One letter with a CIOT, one with the header taken off and one with neither. The false at the
    // end asks for valid sheets instead of drafts.
    const report::Document documento = documentoCartasFrete(
        {carta("0000000010305", "123456789012"), carta("0000000010306", "", true), carta("0000000010307", "")}, false);
    const QStringList paginas = paginasPdf(documento);
    ASSERT_EQ(paginas.size(), 3);

    // Three is one for each copy on the sheet. With a CIOT the contract's title takes the place of
    // "CARTA FRETE".
    EXPECT_EQ(paginas[0].count(QStringLiteral("REGISTRO NO CIOT: 123456789012")), 3);
    EXPECT_EQ(paginas[0].count(QStringLiteral("CONTRATO DE TRANSPORTES")), 3);
    EXPECT_EQ(paginas[0].count(QStringLiteral("Transportes Modelo")), 3);
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("CARTA FRETE")));

    // Header taken off without a CIOT: neither the emitter nor the title.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("Transportes Modelo")));
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("CARTA FRETE")));
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("CIOT")));
    // Once on the sheet, not three times: these notices are not repeated on every copy.
    EXPECT_EQ(paginas[1].count(QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")), 1);
    EXPECT_EQ(paginas[1].count(QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")), 1);

    EXPECT_EQ(paginas[2].count(QStringLiteral("CARTA FRETE")), 3);
    EXPECT_EQ(paginas[2].count(QStringLiteral("Nº 0000000010307")), 3);
    for (const QString& pagina : paginas)
        EXPECT_FALSE(pagina.contains(QStringLiteral("Sem Valor")));

    const QStringList rascunho = paginasPdf(documentoCartasFrete({carta("0000000010305", "")}, true));
    ASSERT_EQ(rascunho.size(), 1);
    EXPECT_EQ(rascunho[0].count(QStringLiteral("Sem Valor")), 3);
}

// No database or dialog here: the lambda plays the user, keeps the question it was asked and gives
// back the prepared answer.
TEST(CartaFrete, ReimpressaoConformeUsuarioEModoRascunho)
{
    // A user who is not listed gets no question and a sheet without value. For a listed one, the
    // first flag of the answer decides whether to print and the second whether the sheet is
    // without value. Only {true, false} records an emission; {false, false} prints nothing, yet
    // semValor stays true.
    const struct
    {
        bool listado;
        RespostaReimpressao resposta;
        bool pergunta, imprimir, semValor, registrar;
    } casos[] = {
        {false, {}, false, true, true, false},
        {true, {true, true}, true, true, true, false},
        {true, {true, false}, true, true, false, true},
        {true, {false, false}, true, false, true, false},
    };
    for (const auto& caso : casos) {
        QStringList perguntas;
        const DecisaoReimpressao decisao =
            decidirReimpressao(caso.listado, {QStringLiteral("10305"), QStringLiteral("10306")}, [&](const QString& texto) {
                perguntas << texto;
                return caso.resposta;
            });
        // Two letters are passed but one question is expected, naming both.
        EXPECT_EQ(perguntas.size(), caso.pergunta ? 1 : 0);
        if (caso.pergunta) {
            EXPECT_EQ(perguntas[0], QStringLiteral("Carta Frete  Nº [10305, 10306] já impressa.\nDeseja reimprimir?"));
        }
        EXPECT_EQ(decisao.imprimir, caso.imprimir);
        EXPECT_EQ(decisao.semValor, caso.semValor);
        EXPECT_EQ(decisao.registrar, caso.registrar);
    }
}

} // namespace

namespace {

// Letters 41 (CT-e 305, new) and 42 (CT-e 306, printed before) as the print reads them.
class CartaFreteBancoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Gives the pairs 41/305 and 42/306, which must match the ids inserted in the rows below.
        for (int i = 0; i < 2; ++i)
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE) VALUES (%1, %2)")
                             .arg(41 + i)
                             .arg(305 + i));
        CartaFreteImpressao nova = carta("10305", "");
        nova.linha.insert(QStringLiteral("SEQUENCIAL_CARTA_FRETE"), 41);
        nova.linha.insert(QStringLiteral("ID_CTE"), 305);
        CartaFreteImpressao impressa = carta("10306", "");
        impressa.linha.insert(QStringLiteral("SEQUENCIAL_CARTA_FRETE"), 42);
        impressa.linha.insert(QStringLiteral("ID_CTE"), 306);
        m_cartas.novas = {nova};
        m_cartas.impressas = {impressa};
    }

    // Reads the first row without testing for an empty result. That holds for SELECT COUNT(*),
    // which returns a row even when nothing matches.
    int contar(const QString& sql)
    {
        db::Query q;
        q.setSqlText(sql);
        q.open();
        return q.fields(0).asInteger();
    }
    // A row lacking its user or its date is left out, so an incomplete record shows as a count too
    // low.
    int emissoes(int carta)
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = %1"
                                     " AND USUARIO IS NOT NULL AND DATA IS NOT NULL")
                          .arg(carta));
    }

    TestDatabase m_banco;
    CartasFreteSelecionadas m_cartas;
};

TEST_F(CartaFreteBancoTest, NovaRegistradaEReimpressaConformeUsuarioListado)
{
    const struct
    {
        bool listado;
        RespostaReimpressao resposta;
        int documentos, emissoesReimpressa;
        bool semValor;
    } casos[] = {
        {false, {}, 2, 0, true},
        {true, {true, true}, 2, 0, true},
        {true, {false, false}, 1, 0, true},
        {true, {true, false}, 2, 1, false},
    };
    int novas = 0;
    for (const auto& caso : casos) {
        // Letter 42 starts every case without emissions, so its count belongs to that case alone.
        // The rows of letter 41 stay, which is why its expected count follows novas from 1 to 4.
        m_banco.exec(QStringLiteral("DELETE FROM MERVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 42"));
        m_banco.exec(QStringLiteral("DELETE FROM MERVA_FIS.PARAMETROS_USUARIO_2VIA"));
        if (caso.listado)
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES (USER)"));
        std::vector<report::Document> documentos;
        // The first callback collects the documents in place of a printer; the second answers the
        // reprint question.
        imprimirCartasFrete(m_cartas, [&](const report::Document& d) { documentos.push_back(d); },
                            [&](const QString&) { return caso.resposta; });
        ++novas;
        EXPECT_EQ(emissoes(41), novas);
        EXPECT_EQ(emissoes(42), caso.emissoesReimpressa);
        // The document of new letters comes first and the reprint, if any, second. ASSERT keeps
        // the indexing below within bounds.
        ASSERT_EQ(int(documentos.size()), caso.documentos);
        EXPECT_FALSE(documentos[0].page(0).texts().contains(QStringLiteral("Sem Valor")));
        if (caso.documentos == 2) {
            EXPECT_EQ(documentos[1].page(0).texts().count(QStringLiteral("Sem Valor")), caso.semValor ? 3 : 0);
            EXPECT_EQ(documentos[1].pageCount(), 1);
        }
    }
}

// The same selection is passed twice, so the second call has to notice the notes made by the
// first. The new and the printed letter both get one.
TEST_F(CartaFreteBancoTest, NotaDeEntradaGeradaUmaVezPorCarta)
{
    geraNotaEntradaCartaFrete(m_cartas);
    geraNotaEntradaCartaFrete(m_cartas);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 41")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 42")), 1);
}

} // namespace
