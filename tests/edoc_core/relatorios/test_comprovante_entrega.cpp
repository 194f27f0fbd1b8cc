/*
 * Tests how delivery receipts are split into parts and laid out on pages. partesComprovante turns
 * the item count of a note into numbered parts, recibosDeVinteESeteItens fills those parts with
 * items, and documentoComprovantes places them two to a page, with a payment receipt at the foot
 * when asked. Words are checked in the PDF's text, read back through pdftotext, while heights and
 * frames are read from the document's own page items. The warning about refused documents is
 * checked as plain text.
 */
#include "edoc_core/relatorios/comprovante_entrega.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Input pairs are note id and item count. 27 items need three parts of 13, 13 items fill exactly
// one with no empty second, and a note with 0 items gives no part.
TEST(ComprovanteEntrega, PartesDeTrezeLinhas)
{
    const std::vector<ParteComprovante> partes = partesComprovante({{7, 27}, {8, 13}, {9, 0}}, 13);
    ASSERT_EQ(partes.size(), 4u);
    // Columns are part, number of parts, first line and last line. The last line is not cut to the
    // item count: the third part of note 7 runs from 27 to 39 although the note ends at 27.
    const int esperadas[][4] = {{1, 3, 1, 13}, {2, 3, 14, 26}, {3, 3, 27, 39}, {1, 1, 1, 13}};
    for (size_t i = 0; i < partes.size(); ++i) {
        EXPECT_EQ(partes[i].id_nota_fiscal, i < 3 ? 7 : 8);
        EXPECT_EQ(partes[i].quebra, esperadas[i][0]);
        EXPECT_EQ(partes[i].quebra_final, esperadas[i][1]);
        EXPECT_EQ(partes[i].inicio_selecao, esperadas[i][2]);
        EXPECT_EQ(partes[i].fim_selecao, esperadas[i][3]);
    }
    // Parts of another size are counted by that size.
    EXPECT_EQ(partesComprovante({{7, 27}}, 10).back().quebra_final, 3);
}

// 27 items in parts of 13.
std::vector<ReciboComprovante> recibosDeVinteESeteItens()
{
    std::vector<ReciboComprovante> recibos;
    for (const ParteComprovante& parte : partesComprovante({{7, 27}}, 13)) {
        ReciboComprovante recibo{parte,
                                 {{QStringLiteral("NUMERO_DOCUMENTO"), 4567},
                                  {QStringLiteral("QUANTIDADE_ITENS"), 27},
                                  {QStringLiteral("VALOR_TOTAL"), 98765.4},
                                  {QStringLiteral("TITULOS"), QStringLiteral("Títulos: 4567/1 venc. 10/01/2027 98.765,40")}},
                                 {}};
        // fim_selecao may pass the last item, so the loop is capped at 27. The parts get 13, 13
        // and 1 items; without the cap the third would get 13, twelve of them beyond the note.
        for (int linha = parte.inicio_selecao; linha <= qMin(parte.fim_selecao, 27); ++linha)
            recibo.itens.push_back({{QStringLiteral("LINHA"), linha},
                                    {QStringLiteral("DESCRICAO"), QStringLiteral("Produto %1").arg(linha)}});
        recibos.push_back(recibo);
    }
    return recibos;
}

// If pdftotext gives no output the list is empty, and the page count asserted by the callers
// fails.
QStringList paginasDoPdf(const report::Document& documento)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("comprovantes.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    processo.waitForFinished(60000);
    QStringList paginas = QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\f'));
    paginas.removeAll(QString());
    return paginas;
}

// Three receipts, two a page; the first two continue, the last totals.
TEST(ComprovanteEntrega, TresPartesEmDuasPaginasComSegundaVia)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    const report::Document documento = documentoComprovantes(recibosDeVinteESeteItens(), 13);
    // Three receipts at two a page make two pages, the second with its lower half free.
    ASSERT_EQ(documento.pageCount(), 2);
    const QStringList paginas = paginasDoPdf(documento);
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_FALSE(paginas.join(QString()).contains(QStringLiteral("RECIBO DE PAGAMENTO")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("1a. Via")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("2a. Via")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Parte 1 de 3")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Parte 2 de 3")));
    // QString::count also counts overlapping matches, so a run of 16 dots would count twice. The
    // total of 2 is one run of 15 for each receipt that continues.
    EXPECT_EQ(paginas[0].count(QStringLiteral("...............")), 2);
    // The note's total, 98765.4 in the row, is held back until the last part; the second page must
    // show it.
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("98.765,40")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Produto 26")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Parte 3 de 3")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("1a. Via")));
    // The single receipt on this page takes the first label, so the second must be absent.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("2a. Via")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Produto 27")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Itens 27")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("98.765,40")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Títulos: 4567/1 venc. 10/01/2027")));
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("...............")));

    // Every receipt's foot at the same height: a part of one line ends where a full one does.
    const auto alturaDoRodape = [](const report::Page& pagina, const QString& texto) {
        for (const report::Page::Item& item : pagina.items())
            if (item.text.startsWith(texto))
                return item.rect.top();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(alturaDoRodape(documento.page(0), QStringLiteral("Recebi")),
                     alturaDoRodape(documento.page(1), QStringLiteral("Recebi")));
}

// The payment receipt ends every page, below the second receipt and inside the sheet.
TEST(ComprovanteEntrega, ReciboDePagamentoNoPeDeCadaPagina)
{
    // Placed before the skip, so the null case is tested even where pdftotext is not installed.
    EXPECT_FALSE(imprimeReciboPagamentoEntrega(nullptr));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    const report::Document documento = documentoComprovantes(recibosDeVinteESeteItens(), 13, true);
    const QStringList paginas = paginasDoPdf(documento);
    ASSERT_EQ(paginas.size(), 2);
    for (const QString& pagina : paginas) {
        // Once on both pages, including the last, which holds a single receipt.
        EXPECT_EQ(pagina.count(QStringLiteral("RECIBO DE PAGAMENTO NA ENTREGA")), 1);
        EXPECT_TRUE(pagina.contains(QStringLiteral("Recebemos o pagamento")));
    }
    // The two receipts' frames and the payment receipt's, one under the other.
    std::vector<QRectF> quadros;
    for (const report::Page::Item& item : documento.page(0).items())
        if (item.kind == report::Page::Kind::Box)
            quadros.push_back(item.rect);
    // Two receipts and the payment receipt. Another box drawn on the page would change this count.
    ASSERT_EQ(quadros.size(), 3u);
    // Sorted by top so that the checks below do not depend on drawing order. Heights grow
    // downwards, so a frame's bottom must not pass the top of the next.
    std::sort(quadros.begin(), quadros.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    EXPECT_LE(quadros[0].bottom(), quadros[1].top());
    EXPECT_LE(quadros[1].bottom(), quadros[2].top());
    EXPECT_LE(quadros[2].bottom(), documento.pageSize().height());
}

// The second argument tells whether other documents were printed, and just adds the closing
// sentence. The wording stays plural even for a single number.
TEST(ComprovanteEntrega, AvisoSoDizQueOsOutrosForamImpressosQuandoForam)
{
    EXPECT_EQ(avisoComprovantesRecusados({QStringLiteral("10"), QStringLiteral("11")}, false),
              QStringLiteral("Os Documentos 10, 11 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                             "Denegados!"));
    EXPECT_EQ(avisoComprovantesRecusados({QStringLiteral("10")}, true),
              QStringLiteral("Os Documentos 10 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                             "Denegados!\nOS outros Documentos Selecionados foram impressos!"));
}

} // namespace
