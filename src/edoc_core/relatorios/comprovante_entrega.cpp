/*
 * Draws the delivery receipts of outbound notes as a report document. partesComprovante splits
 * each note into parts of a fixed number of item lines, the caller reads the items of each part
 * into a ReciboComprovante, and documentoComprovantes lays these out two to a page through
 * desenharRecibo. The same `linhas` must go into both steps: it sets the item range of a part and
 * also the place of the foot in its box. imprimeReciboPagamentoEntrega answers whether a payment
 * receipt should take the foot of the pages, and the two aviso functions only build message texts.
 */
#include "edoc_core/relatorios/comprovante_entrega.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/document.h"

#include <QLocale>

namespace {

// Both the height of an item line and the step to the next one; the foot of a receipt is placed
// with it too, so changing it moves the whole layout.
constexpr double kAlturaLinhaMm = 4.5;

QString numero(const QVariant& valor, int decimais)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', decimais);
}

// Draws one part at absolute page positions. The widths on the right are derived from `largura` so
// that the texts end 2 mm inside the box: on a 210 mm page `largura` is 190, and both 125 + 73 and
// 169 + 29 give 198. The box has to be tall enough for 29 mm of fixed text plus 4.5 mm for each of
// the `linhas` lines.
void desenharRecibo(report::Page& pagina, const ReciboComprovante& recibo, double topo, double altura, bool segundaVia,
                    int linhas)
{
    const QVariantMap& nota = recibo.nota;
    report::TextStyle normal;
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 10;
    report::TextStyle direita;
    direita.alignment = Qt::AlignRight | Qt::AlignVCenter;
    const double largura = pagina.size().width() - 20;
    // The box is 4 mm shorter than its share of the page, which keeps a gap to whatever is drawn
    // below it.
    pagina.addBox(QRectF(10, topo, largura, altura - 4), QColor(), Qt::black);
    pagina.addText(QRectF(12, topo + 2, 110, 6), QStringLiteral("COMPROVANTE DE ENTREGA"), titulo);
    pagina.addText(QRectF(125, topo + 2, largura - 117, 6), segundaVia ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via"),
                   direita);
    pagina.addText(QRectF(12, topo + 8, 110, 5),
                   QStringLiteral("NF %1   Série %2   %3")
                       .arg(nota.value(QStringLiteral("NUMERO_DOCUMENTO")).toString(),
                            nota.value(QStringLiteral("SERIE")).toString(),
                            nota.value(QStringLiteral("NOME_DEST")).toString()),
                   normal);
    pagina.addText(QRectF(125, topo + 8, largura - 117, 5),
                   QStringLiteral("Parte %1 de %2").arg(recibo.parte.quebra).arg(recibo.parte.quebra_final), direita);
    double y = topo + 15;
    for (const QVariantMap& item : recibo.itens) {
        pagina.addText(QRectF(12, y, 100, kAlturaLinhaMm),
                       QStringLiteral("%1  %2").arg(item.value(QStringLiteral("LINHA")).toString(),
                                                    item.value(QStringLiteral("DESCRICAO")).toString()),
                       normal);
        pagina.addText(QRectF(115, y, 25, kAlturaLinhaMm), numero(item.value(QStringLiteral("QUANTIDADE")), 2), direita);
        pagina.addText(QRectF(142, y, 25, kAlturaLinhaMm), numero(item.value(QStringLiteral("PESO")), 2), direita);
        pagina.addText(QRectF(169, y, largura - 161, kAlturaLinhaMm), numero(item.value(QStringLiteral("VALOR_TOTAL")), 2),
                       direita);
        y += kAlturaLinhaMm;
    }
    // The foot stays at the same place whatever the number of lines.
    const double rodape = topo + 15 + linhas * kAlturaLinhaMm + 1;
    // The totals come from the note's row and cover all its parts, so under an earlier part they
    // would not match the lines above them.
    if (recibo.parte.quebra != recibo.parte.quebra_final) {
        pagina.addText(QRectF(12, rodape, 100, 5), QStringLiteral("..............."), normal);
    } else {
        pagina.addText(QRectF(12, rodape, 60, 5),
                       QStringLiteral("Itens %1").arg(nota.value(QStringLiteral("QUANTIDADE_ITENS")).toString()), normal);
        pagina.addText(QRectF(115, rodape, 25, 5), numero(nota.value(QStringLiteral("QUANTIDADE_TOTAL")), 2), direita);
        pagina.addText(QRectF(142, rodape, 25, 5), numero(nota.value(QStringLiteral("PESO_TOTAL")), 2), direita);
        pagina.addText(QRectF(169, rodape, largura - 161, 5), numero(nota.value(QStringLiteral("VALOR_TOTAL")), 2), direita);
        // The note's receivables (number, due date, value).
        if (const QString titulos = nota.value(QStringLiteral("TITULOS")).toString(); !titulos.isEmpty())
            pagina.addText(QRectF(12, rodape + 4, largura - 4, 4), titulos, normal);
    }
    // Placed at the same height on every part, 4 mm below the receivables that only a last part
    // can have.
    pagina.addText(QRectF(12, rodape + 8, largura - 4, 5),
                   QStringLiteral("Recebi(emos) as mercadorias constantes desta nota.   Data ____/____/______   "
                                  "Assinatura ______________________________"),
                   normal);
}

constexpr double kAlturaReciboPagamentoMm = 24;

// The receipt of the payment made on delivery, at the foot of the page.
void desenharReciboPagamento(report::Page& pagina, double topo)
{
    report::TextStyle normal;
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 10;
    const double largura = pagina.size().width() - 20;
    pagina.addBox(QRectF(10, topo, largura, kAlturaReciboPagamentoMm - 4), QColor(), Qt::black);
    pagina.addText(QRectF(12, topo + 1, largura - 4, 6), QStringLiteral("RECIBO DE PAGAMENTO NA ENTREGA"), titulo);
    pagina.addText(QRectF(12, topo + 7, largura - 4, 5),
                   QStringLiteral("Recebemos o pagamento das mercadorias acima no valor de R$ ____________________"),
                   normal);
    pagina.addText(QRectF(12, topo + 13, largura - 4, 5),
                   QStringLiteral("Data ____/____/______   Assinatura ______________________________"), normal);
}

} // namespace

bool imprimeReciboPagamentoEntrega(const db::DataSet* parametrosVendas)
{
    // The order of the tests matters: the pointer is checked before it is used, and the field is
    // read only from an open dataset that has a row. Anything missing means no payment receipt.
    return parametrosVendas && parametrosVendas->active() && !parametrosVendas->isEmpty() &&
           parametrosVendas->fieldByName(QStringLiteral("IMPRIME_RECIBO_PGTO_ENTREGA")).asInteger() == 1;
}

std::vector<ParteComprovante> partesComprovante(const std::vector<std::pair<double, int>>& itens, int linhas)
{
    std::vector<ParteComprovante> partes;
    // Without this a zero `linhas` would divide by zero below.
    if (linhas <= 0)
        return partes;
    for (const auto& [id, quantidade] : itens) {
        // The parts are counted with the lines a part holds (a fixed 13 would misname them).
        const int finais = (quantidade + linhas - 1) / linhas;
        for (int quebra = 1; quebra <= finais; ++quebra)
            partes.push_back({id, quebra, finais, quebra * linhas - (linhas - 1), quebra * linhas});
    }
    return partes;
}

report::Document documentoComprovantes(const std::vector<ReciboComprovante>& recibos, int linhas,
                                       bool reciboPagamento)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = QStringLiteral("Comprovantes de Entrega");
    // The payment receipt takes the foot of every page; the two receipts share what is left.
    const double rodape = reciboPagamento ? kAlturaReciboPagamentoMm : 0;
    // The 12 mm are 6 above the first receipt and 6 below the last thing on the page. On a 297 mm
    // page each receipt gets 142.5 mm, or 130.5 mm when the payment receipt takes its 24.
    const double altura = (documento.pageSize().height() - 12 - rodape) / 2;
    for (size_t i = 0; i < recibos.size(); ++i) {
        // Receipts are paired by their position in the list alone, so the two on a page can be
        // different parts or belong to different notes. An odd index reuses the page that the even
        // index before it has added.
        const bool segunda = i % 2 == 1;
        report::Page& pagina = segunda ? documento.page(documento.pageCount() - 1) : documento.addPage();
        desenharRecibo(pagina, recibos[i], 6 + (segunda ? altura : 0), altura, segunda, linhas);
        // Drawn together with the first receipt, so that a page gets it exactly once, even the
        // last page when it holds a single receipt.
        if (!segunda && reciboPagamento)
            desenharReciboPagamento(pagina, 6 + 2 * altura);
    }
    return documento;
}

QString avisoSemComprovantes()
{
    return QStringLiteral("Nenhum comprovante a imprimir para a(s) nota(s) selecionada(s): não há comprovantes de "
                          "entrega nem canhotos das notas escolhidas.");
}

QString avisoComprovantesRecusados(const QStringList& numerosRecusados, bool outrosImpressos)
{
    // The numbers are joined into one text first, such as "12, 15", and fill a single placeholder.
    QString texto = QStringLiteral("Os Documentos %1 não serão impressos pois não se encontram Autorizados, "
                                   "Cancelados ou Denegados!")
                        .arg(numerosRecusados.join(QStringLiteral(", ")));
    if (outrosImpressos)
        texto += QStringLiteral("\nOS outros Documentos Selecionados foram impressos!");
    return texto;
}
