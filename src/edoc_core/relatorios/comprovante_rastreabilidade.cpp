/*
 * Reads the traceability lines of the orders behind a set of delivery receipts and appends them to
 * the receipts as a table on pages of its own. lerRastreabilidadeComprovante takes the orders from
 * key list 13, so it has to run after lerRecibosComprovante has put them there and before
 * relacaoCanhotos refills that list with note keys. documentoComprovantesRastreados then has the
 * receipts drawn by documentoComprovantes and adds the table, whose rows and columns are both
 * driven by one list of ColunaRastreio.
 */
#include "edoc_core/relatorios/comprovante_rastreabilidade.h"

#include "edoc_core/relatorios/relatorio_logotipo.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"

#include <QDate>
#include <QLocale>

namespace {

constexpr double kAlturaLinhaRastreioMm = 4.5;

// One column of the table. `campo` is the upper-case key in the row map and has to point to text
// that outlives the column, as the string literals used here do; `numero` selects both the number
// format and the right alignment.
struct ColunaRastreio
{
    const char* campo;
    QString titulo;
    double x;
    double largura;
    bool numero;
};

QString textoRastreio(const QVariantMap& linha, const char* campo, bool numero)
{
    const QVariant valor = linha.value(QString::fromLatin1(campo));
    // A null leaves the cell empty; without this a missing weight would print as "0,000".
    if (valor.isNull())
        return {};
    // The first letter of the column name selects the decimals: PESO gets three and QUANTIDADE
    // two, so 1.5 prints as "1,500" or "1,50". A new numeric column whose name starts with P would
    // get three as well.
    if (numero)
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', campo[0] == 'P' ? 3 : 2);
    // Only the day is printed, even when the database returns a date with a time.
    if (valor.typeId() == QMetaType::QDate || valor.typeId() == QMetaType::QDateTime)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return valor.toString().trimmed();
}

// The summary's header (`ppGroupHeaderBand7`): the company logo, the title and the column titles.
double cabecalhoRastreio(report::Page& pagina, const QImage& logotipo, const std::vector<ColunaRastreio>& colunas)
{
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 11;
    report::TextStyle negrito;
    negrito.bold = true;
    const double largura = pagina.size().width() - 20;
    // The logo covers 10 to 38 mm, so the title moves to 40 when there is one. Its width shrinks
    // by the same amount and the title area always ends at 10 + `largura`.
    const double x = logotipo.isNull() ? 10 : 40;
    if (!logotipo.isNull())
        pagina.addImage(QRectF(10, 8, 28, 14), logotipo);
    pagina.addText(QRectF(x, 10, largura - x + 10, 8), QStringLiteral("RASTREABILIDADE DOS PRODUTOS ENTREGUES"), titulo);
    double y = 26;
    for (const ColunaRastreio& c : colunas) {
        report::TextStyle estilo = negrito;
        estilo.alignment = (c.numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        pagina.addText(QRectF(c.x, y, c.largura, 5), c.titulo, estilo);
    }
    y += 5;
    pagina.addLine(QPointF(10, y), QPointF(10 + largura, y));
    // The top of the first row: 26 + 5 + 1, that is 32 mm.
    return y + 1;
}

void desenharResumoRastreabilidade(report::Document& documento, const std::vector<QVariantMap>& linhas)
{
    // `ppImage1SbrCompRast`: loaded once for the summary; a failure leaves it empty.
    ImagemLogotipoRelatorio logotipo;
    carregarLogotipoRelatorio(logotipo);
    // Each column starts 1 mm after the end of the one before: 10 + 18 is 28 and the next starts
    // at 29. The last ends at 176 + 24 = 200, which is also the end of the header line on a 210 mm
    // page, so widening one column means taking the space from another.
    const std::vector<ColunaRastreio> colunas{
        {"NUMERO_PEDIDO", QStringLiteral("Pedido"), 10, 18, false},
        {"DESCRICAO", QStringLiteral("Produto"), 29, 55, false},
        {"LOTE", QStringLiteral("Lote"), 85, 24, false},
        {"SIF", QStringLiteral("SIF"), 110, 12, false},
        {"DATA_PRODUCAO", QStringLiteral("Produção"), 123, 18, false},
        {"DATA_VALIDADE", QStringLiteral("Validade"), 142, 18, false},
        {"QUANTIDADE", QStringLiteral("Qtde"), 161, 14, true},
        {"PESO", QStringLiteral("Peso (kg)"), 176, 24, true},
    };
    report::TextStyle normal;
    report::Page* pagina = &documento.addPage();
    double y = cabecalhoRastreio(*pagina, logotipo.imagem, colunas);
    for (const QVariantMap& linha : linhas) {
        // Checked before a row is drawn, so that no row enters the last 10 mm. On a 297 mm page
        // the rows start at 32 and have to end by 287, which makes 56 rows before the header is
        // repeated on a new page.
        if (y + kAlturaLinhaRastreioMm > pagina->size().height() - 10) {
            pagina = &documento.addPage();
            y = cabecalhoRastreio(*pagina, logotipo.imagem, colunas);
        }
        for (const ColunaRastreio& c : colunas) {
            report::TextStyle estilo = normal;
            estilo.alignment = (c.numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            pagina->addText(QRectF(c.x, y, c.largura, kAlturaLinhaRastreioMm), textoRastreio(linha, c.campo, c.numero),
                            estilo);
        }
        y += kAlturaLinhaRastreioMm;
    }
}

} // namespace

std::vector<QVariantMap> lerRastreabilidadeComprovante()
{
    db::Query q;
    // The left joins keep a line whose order or material is not found; such a line shows the
    // order's key in place of its number, or an empty description.
    q.setSqlText(QStringLiteral(
        "SELECT R.SEQUENCIAL_PEDIDO, NVL(P.NUMERO_PEDIDO, R.SEQUENCIAL_PEDIDO) NUMERO_PEDIDO, M.DESCRICAO, R.LOTE, "
        "R.SIF, R.DATA_PRODUCAO, R.DATA_VALIDADE, R.QUANTIDADE, R.PESO "
        "FROM MERVA_VEN.PEDIDO_RASTREABILIDADE R "
        "LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO "
        "LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = R.CODIGO_MATERIAL "
        "WHERE R.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 13) "
        "ORDER BY R.SEQUENCIAL_PEDIDO, R.ID_PEDIDO_RASTREABILIDADE"));
    q.open();
    std::vector<QVariantMap> linhas;
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap linha;
        // The names are put in upper case because the map's keys are case-sensitive and
        // textoRastreio looks them up that way.
        for (int i = 0; i < q.fieldCount(); ++i)
            linha.insert(q.fields(i).fieldName().toUpper(), q.fields(i).value());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

report::Document documentoComprovantesRastreados(const std::vector<ReciboComprovante>& recibos, int linhas,
                                                 const db::DataSet* parametrosVendas,
                                                 const std::vector<QVariantMap>& rastreabilidade)
{
    // Decided before drawing, because the payment receipt changes the height of every receipt. One
    // traceability line is enough to switch it off.
    const bool reciboPagamento = rastreabilidade.empty() && imprimeReciboPagamentoEntrega(parametrosVendas);
    report::Document documento = documentoComprovantes(recibos, linhas, reciboPagamento);
    // The summary closes receipts: without any there is nothing to close.
    if (!recibos.empty() && !rastreabilidade.empty())
        desenharResumoRastreabilidade(documento, rastreabilidade);
    return documento;
}
