/*
 * Lays out a printed voucher from a query with one row per copy. The SQL does the multiplying: it
 * joins each pallet record to a fixed list of four copies and picks the declaration for the
 * signer, so the drawing code knows nothing of clients or carriers. The report function walks the
 * rows and gives each one a band of fixed height, which the drawing helper fills from the row the
 * data set stands on. The column names read while drawing must therefore match the aliases of the
 * SELECT.
 */
#include "edoc_core/relatorios/vale_pallet.h"

#include "edoc_core/relatorios/relatorio_logotipo.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/band_writer.h"
#include "platform/report/document.h"

namespace {

// Each copy takes half an A4 page.
constexpr double kAlturaVia = 135.0;

// Works down the band with `y` as a running offset. From the top of the band the texts start at 4,
// the title box at 12, the four label lines at 28, the declaration at 64 and the signature line at
// 98, with its caption ending at 104. The closing line lies 2 above the bottom, at 133 of 135, so
// about 29 remain for further lines before the two meet.
void desenharVia(report::Page& pagina, const QRectF& faixa, const db::DataSet& q, const QImage& logotipo)
{
    // Reads from the row the data set is on at the moment of the call; the helper does not move
    // the cursor.
    const auto campo = [&q](const char* nome) { return q.fieldByName(QString::fromLatin1(nome)).asString(); };
    report::TextStyle normal;
    normal.pointSize = 10;
    report::TextStyle titulo;
    titulo.pointSize = 14;
    titulo.bold = true;
    titulo.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    report::TextStyle via = normal;
    via.bold = true;
    via.alignment = Qt::AlignRight | Qt::AlignVCenter;

    const double x = faixa.left();
    const double largura = faixa.width();
    double y = faixa.top() + 4;
    // `ppImage9`: the company logo at the head of each copy.
    if (!logotipo.isNull())
        pagina.addImage(QRectF(x, y - 2, 24, 10), logotipo);
    pagina.addText(QRectF(x, y, largura, 6), campo("VIA"), via);
    y += 8;
    pagina.addBox(QRectF(x, y, largura, 10), QColor(230, 230, 230), Qt::black);
    pagina.addText(QRectF(x, y, largura, 10), QStringLiteral("VALE PALLET"), titulo);
    y += 16;
    const QList<QPair<QString, QString>> linhas{
        {QStringLiteral("Emitente:"), campo("EMITENTE")},
        {QStringLiteral("Nota Fiscal:"), campo("NUMERO_DOCUMENTO") + QStringLiteral(" / Série ") + campo("SERIE")},
        {QStringLiteral("Cliente:"), campo("NOME_DEST")},
        {QStringLiteral("Quantidade:"), campo("QUANTIDADE_PALLET") + QStringLiteral(" pallet(s) ") + campo("TIPO_PALLET")},
    };
    report::TextStyle rotulo = normal;
    rotulo.bold = true;
    // Labels get a column 30 wide and values start at 32, which leaves a gap of 2. Values use the
    // unwrapped style, and each line has a height of 7 in a step of 8.
    for (const auto& [nome, valor] : linhas) {
        pagina.addText(QRectF(x, y, 30, 7), nome, rotulo);
        pagina.addText(QRectF(x + 32, y, largura - 32, 7), valor, normal);
        y += 8;
    }
    y += 4;
    report::TextStyle declaracao = normal;
    declaracao.alignment = Qt::AlignLeft | Qt::AlignTop;
    declaracao.wrap = true;
    pagina.addText(QRectF(x, y, largura, 20), campo("DECLARACAO"), declaracao);
    // The declaration's box is 20 high; the other 14 are the blank space to sign in above the
    // line.
    y += 34;
    pagina.addLine(QPointF(x + largura / 2 - 50, y), QPointF(x + largura / 2 + 50, y));
    report::TextStyle assinatura = normal;
    assinatura.alignment = Qt::AlignHCenter | Qt::AlignTop;
    pagina.addText(QRectF(x, y + 1, largura, 5), QStringLiteral("Assinatura e data"), assinatura);
    pagina.addLine(QPointF(x, faixa.bottom() - 2), QPointF(faixa.right(), faixa.bottom() - 2), 0.1, Qt::gray);
}

} // namespace

QString sqlValePallet()
{
    // Both declarations are placed between single quotes in the SQL below, so an apostrophe in
    // either text would end the literal early.
    const QString cliente = QStringLiteral("Declaro ter recebido os pallets acima, em bom estado, e comprometo-me a "
                                           "devolvê-los ao emitente.");
    const QString transportadora = QStringLiteral("Declaro ter recebido os pallets acima para transporte e entrega ao "
                                                  "cliente, respondendo por eles até a entrega.");
    // `ON 1 = 1` pairs every pallet record with all four copies: a note with two records gives 8
    // rows, the four copies of the first record and then those of the second. The LEFT JOIN keeps
    // the voucher when the company row is missing, with a null EMITENTE.
    return QStringLiteral(
               "SELECT /*PRG#5243*/ V.ORDEM, V.VIA, DECODE(V.DESTINO, 'C', '%1', '%2') DECLARACAO, "
               "CP.QUANTIDADE_PALLET, CP.TIPO_PALLET, N.NUMERO_DOCUMENTO, N.SERIE, N.NOME_DEST, E.RAZAO_SOCIAL EMITENTE "
               "FROM MERVA_NFE.NOTA_FISCAL N "
               "JOIN MERVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
               "JOIN MERVA_VEN.CONTROLE_PALLET CP ON CP.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
               "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
               "JOIN (SELECT 1 ORDEM, '1º Via: Cliente' VIA, 'C' DESTINO FROM DUAL "
               "UNION ALL SELECT 2, '2º Via: Cliente', 'C' FROM DUAL "
               "UNION ALL SELECT 3, '1º Via: Transportadora', 'T' FROM DUAL "
               "UNION ALL SELECT 4, '2º Via: Transportadora', 'T' FROM DUAL) V ON 1 = 1 "
               "WHERE N.ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL ORDER BY CP.SEQUENCIAL_CONTROLE_PALLET, V.ORDEM")
        .arg(cliente, transportadora);
}

// Expects the data set to be open and leaves it at its end. With no rows the loop adds no band.
report::Document relatorioValePallet(db::DataSet& Q_ValePallet)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait));
    documento.title = QStringLiteral("Vale Pallet");
    // The logo is loaded once and shared by all the copies; a null image is simply not drawn.
    ImagemLogotipoRelatorio ppImage9;
    carregarLogotipoRelatorio(ppImage9);
    report::BandWriter bandas(documento);
    // The lambda captures the data set by reference and not the row's values, so the layout
    // depends on each band being drawn before `next()` moves on.
    for (Q_ValePallet.first(); !Q_ValePallet.eof(); Q_ValePallet.next())
        bandas.addBand(kAlturaVia, [&](report::Page& pagina, const QRectF& faixa) {
            desenharVia(pagina, faixa, Q_ValePallet, ppImage9.imagem);
        });
    bandas.finish();
    return documento;
}
