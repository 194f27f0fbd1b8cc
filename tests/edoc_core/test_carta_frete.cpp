/*
 * Checks the printing of freight letters in two parts. The first builds a batch of letters with
 * different settings, converts the report to PDF and counts how often certain texts appear on each
 * page, which shows both the wording and the number of copies. The second drives the decision
 * about reprinting through a table of answers, with a lambda in place of the user, and needs
 * neither a PDF nor an outside program.
 */
#include "edoc_core/carta_frete.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes a letter whose fields are the same except for the number, the CIOT and the choice to leave
// out the header. An empty CIOT stands for a letter that has not been registered.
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

// Turns the report into a PDF in a temporary folder and returns the text page by page. Empty
// pieces are removed after the split, so the form feed at the end of the last page does not add a
// page.
QStringList paginasPdf(const report::Document& documento)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("carta.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // A timeout or a failed start is reported here, and the function still goes on, so the
    // caller's size check fails as well.
    EXPECT_TRUE(processo.waitForFinished(60000));
    QStringList paginas = QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\f'));
    paginas.removeAll(QString());
    return paginas;
}

// A mixed batch: each letter its own notice and header decision; three copies on each sheet.
TEST(CartaFrete, CadaCartaDoLoteTemSeuAvisoECabecalho)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    // The three letters differ on purpose: one with a CIOT, one with neither CIOT nor header, one
    // with a header but no CIOT. Printing them in one batch shows that the choices of one letter
    // do not pass to its neighbour.
    const report::Document documento = documentoCartasFrete(
        {carta("0000000010305", "123456789012"), carta("0000000010306", "", true), carta("0000000010307", "")}, false);
    const QStringList paginas = paginasPdf(documento);
    ASSERT_EQ(paginas.size(), 3);

    // Each page holds three copies of one letter, so a text that belongs to the copy is counted
    // three times. With a CIOT the title is "CONTRATO DE TRANSPORTES", and "CARTA FRETE" must not
    // appear.
    EXPECT_EQ(paginas[0].count(QStringLiteral("REGISTRO NO CIOT: 123456789012")), 3);
    EXPECT_EQ(paginas[0].count(QStringLiteral("CONTRATO DE TRANSPORTES")), 3);
    EXPECT_EQ(paginas[0].count(QStringLiteral("Transportes Modelo")), 3);
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("CARTA FRETE")));

    // Header taken off without a CIOT: neither the emitter nor the title.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("Transportes Modelo")));
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("CARTA FRETE")));
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("CIOT")));
    // These two notices are expected once on the page, unlike the texts that are repeated with
    // each copy.
    EXPECT_EQ(paginas[1].count(QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")), 1);
    EXPECT_EQ(paginas[1].count(QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")), 1);

    EXPECT_EQ(paginas[2].count(QStringLiteral("CARTA FRETE")), 3);
    EXPECT_EQ(paginas[2].count(QStringLiteral("Nº 0000000010307")), 3);
    for (const QString& pagina : paginas)
        EXPECT_FALSE(pagina.contains(QStringLiteral("Sem Valor")));

    // The second argument is the draft mode: the same kind of letter now carries "Sem Valor" on
    // its three copies, while the batch printed with false had it nowhere.
    const QStringList rascunho = paginasPdf(documentoCartasFrete({carta("0000000010305", "")}, true));
    ASSERT_EQ(rascunho.size(), 1);
    EXPECT_EQ(rascunho[0].count(QStringLiteral("Sem Valor")), 3);
}

TEST(CartaFrete, ReimpressaoConformeUsuarioEModoRascunho)
{
    // The two values in the answer are whether to print and whether to print as a draft. Unlisted
    // letters are printed as a draft without a question. For listed ones, {true, true} prints a
    // draft and records nothing, {true, false} prints a valid copy and is the only case that is
    // recorded, and {false, false} prints nothing.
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
                // The lambda keeps the question and returns the prepared answer, so the test can
                // see both how often the user was asked and with which words.
                perguntas << texto;
                return caso.resposta;
            });
        // Two letters are passed, yet one question at most is expected, because it covers the
        // whole batch.
        EXPECT_EQ(perguntas.size(), caso.pergunta ? 1 : 0);
        if (caso.pergunta) {
            // The numbers are joined with a comma and a blank inside one pair of brackets, and two
            // blanks stand before "Nº".
            EXPECT_EQ(perguntas[0], QStringLiteral("Carta Frete  Nº [10305, 10306] já impressa.\nDeseja reimprimir?"));
        }
        EXPECT_EQ(decisao.imprimir, caso.imprimir);
        EXPECT_EQ(decisao.semValor, caso.semValor);
        EXPECT_EQ(decisao.registrar, caso.registrar);
    }
}

} // namespace
