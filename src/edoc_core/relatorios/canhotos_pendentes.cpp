/*
 * Finds the outbound notes whose delivery stub is overdue and lays them out as a paged list.
 * `lerCanhotosPendentes` joins two variants of one query, drops in C++ the notes still within
 * their company's limit, and returns each row as a map keyed by upper-case column name.
 * `documentoCanhotosPendentes` looks values up by those same keys and starts a heading whenever
 * the company changes, so it needs the rows in the order the query gives them.
 */
#include "edoc_core/relatorios/canhotos_pendentes.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/band_writer.h"
#include "platform/report/document.h"

#include <QLocale>

namespace {

// Both branches select the same columns; days are counted in C++, the database keeping no date
// arithmetic.
QString ramoCanhotos(const QString& representante, const QString& origem)
{
    // `representante` fills the representative column, and an empty `origem` adds the inner join
    // to the order; otherwise `origem` goes at the end as extra conditions. The romaneios of key
    // 14 only pick the customers: other notes of those customers are listed too, so the key rows
    // must exist before the query runs. `NVL` keeps notes with a null SITUACAO, which a plain `<>
    // 'C'` would drop.
    return QStringLiteral(
               "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.CODIGO_EMPRESA, E.RAZAO_SOCIAL NOME_EMPRESA, "
               "NS.CODIGO_CLIENTE, NF.NOME_DEST NOME_CLIENTE, NF.NUMERO_DOCUMENTO, NF.SERIE, NS.DATA_SAIDA, "
               "NF.VALOR_TOTAL, NS.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_PEDIDO, %1 REPRESENTANTE, "
               "P.CANHOTO_PENDENTE_DIAS "
               "FROM MERVA_MAT.NOTA_SAIDA NS "
               "JOIN MERVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
               "JOIN MERVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = NS.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NS.CODIGO_EMPRESA "
               "%2 "
               "WHERE NS.CODIGO_CLIENTE IN (SELECT C.CODIGO_CLIENTE FROM MERVA_MAT.NOTA_SAIDA C "
               "WHERE C.SEQUENCIAL_ROMANEIO IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 14)) "
               "AND NS.DATA_SAIDA IS NOT NULL AND P.CANHOTO_PENDENTE_DIAS IS NOT NULL "
               "AND NOT EXISTS (SELECT 1 FROM MERVA_MAT.NOTA_SAIDA_CANHOTO NC "
               "WHERE NC.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND NC.NUMERO_CANHOTO IS NOT NULL) "
               "AND NVL(NF.SITUACAO, ' ') <> 'C' AND P.IMPRIME_CANHOTO_PENDENTE_FAT = 1 "
               "AND NS.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM MERVA.EMPRESAS_PERMITIDAS EP) %3")
        .arg(representante,
             origem.isEmpty()
                 ? QStringLiteral("JOIN MERVA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
                                  "LEFT JOIN MERVA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE")
                 : QString(),
             origem);
}

} // namespace

std::vector<QVariantMap> lerCanhotosPendentes(const QDate& hoje)
{
    db::Query q;
    // The first variant requires an order and the second requires that none exists, so no note
    // falls in both and `UNION ALL` needs no duplicate removal. The sort goes by column position:
    // 2 company, 5 customer name, 8 exit date, 6 document number. Adding or moving a selected
    // column means renumbering it.
    q.setSqlText(ramoCanhotos(QStringLiteral("R.RAZAO_SOCIAL"), QString()) + QStringLiteral(" UNION ALL ") +
                 ramoCanhotos(QStringLiteral("NULL"),
                              QStringLiteral("AND NOT EXISTS (SELECT 1 FROM MERVA_NFE.NOTA_FISCAL_NFE O WHERE O.ID_NOTA_FISCAL = "
                                             "NS.ID_NOTA_FISCAL AND O.ORIGEM = 'A') AND NOT EXISTS (SELECT 1 FROM "
                                             "MERVA_VEN.PEDIDO PD WHERE PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO)")) +
                 QStringLiteral(" ORDER BY 2, 5, 8, 6"));
    q.open();
    std::vector<QVariantMap> canhotos;
    for (q.first(); !q.eof(); q.next()) {
        // The time of day is dropped, so whole calendar days are counted.
        const qint64 dias = q.fieldByName(QStringLiteral("DATA_SAIDA")).asDateTime().date().daysTo(hoje);
        // A note exactly at the limit is not listed yet: with a limit of 10, an exit on 1 March is
        // skipped on 11 March (10 days) and appears on 12 March (11 days).
        if (dias <= q.fieldByName(QStringLiteral("CANHOTO_PENDENTE_DIAS")).asInteger())
            continue;
        QVariantMap linha;
        // Upper-casing the names makes the keys match the lookups of the printed list, whatever
        // case the driver reports.
        for (int i = 0; i < q.fieldCount(); ++i)
            linha.insert(q.fields(i).fieldName().toUpper(), q.fields(i).value());
        linha.insert(QStringLiteral("DIAS_PENDENTE"), dias);
        canhotos.push_back(std::move(linha));
    }
    return canhotos;
}

report::Document documentoCanhotosPendentes(const std::vector<QVariantMap>& canhotos, const QDate& hoje,
                                            const QImage& logotipo)
{
    // The styles and columns set up here are captured by reference in the drawing functions below,
    // so they have to live until the writer has finished.
    report::Document documento(report::a4Layout(QPageLayout::Portrait));
    documento.title = QStringLiteral("Canhotos Pendentes");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    report::TextStyle normal;
    normal.pointSize = 8;
    report::TextStyle negrito = normal;
    negrito.bold = true;
    report::TextStyle titulo;
    titulo.pointSize = 12;
    titulo.bold = true;
    titulo.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    report::TextStyle direita = normal;
    direita.alignment = Qt::AlignRight | Qt::AlignVCenter;
    report::TextStyle direitaNegrito = direita;
    direitaNegrito.bold = true;

    // Columns: left edge and width (mm from the content's left).
    struct Coluna
    {
        double x, largura;
    };
    // Each column starts 1 or 2 mm after the previous one ends, and the last ends at 163 + 27 =
    // 190 mm. Widening one means shifting those to its right.
    constexpr Coluna kNota{0, 22}, kSaida{23, 17}, kDias{41, 10}, kCliente{53, 60}, kRepresentante{114, 48},
        kValor{163, 27};
    constexpr double kLinha = 4.5;

    report::BandWriter escritor(documento);
    escritor.pageHeader = [&](report::Page& pagina, const QRectF& area, int) {
        // The logo's 14 mm fit above the column headings at 16 mm; without a logo that room stays,
        // so the headings do not move.
        if (!logotipo.isNull())
            pagina.addImage(QRectF(area.left(), area.top(), 30, 14), logotipo);
        pagina.addText(QRectF(area.left(), area.top(), area.width(), 8),
                       QStringLiteral("RELAÇÃO DE CANHOTOS PENDENTES"), titulo);
        report::TextStyle data = direita;
        pagina.addText(QRectF(area.left(), area.top() + 8, area.width(), 5),
                       QStringLiteral("Data: ") + hoje.toString(QStringLiteral("dd/MM/yyyy")), data);
        const double y = area.top() + 16;
        const auto cabecalho = [&](const Coluna& c, const QString& texto, const report::TextStyle& estilo) {
            pagina.addText(QRectF(area.left() + c.x, y, c.largura, kLinha), texto, estilo);
        };
        cabecalho(kNota, QStringLiteral("Nota / Série"), negrito);
        cabecalho(kSaida, QStringLiteral("Saída"), negrito);
        cabecalho(kDias, QStringLiteral("Dias"), direitaNegrito);
        cabecalho(kCliente, QStringLiteral("Cliente"), negrito);
        cabecalho(kRepresentante, QStringLiteral("Representante"), negrito);
        cabecalho(kValor, QStringLiteral("Valor"), direitaNegrito);
        pagina.addBox(QRectF(area.left(), y + kLinha, area.width(), 0.2), Qt::black);
        // 16 + 4.5 + 1.5 = 22 mm: the top block, the heading line and a gap below the rule.
        return 16 + kLinha + 1.5;
    };
    escritor.pageFooterHeight = 6;
    escritor.pageFooter = [](report::Page& pagina, const QRectF& rodape, int numero, int total) {
        report::TextStyle estilo;
        estilo.pointSize = 7;
        estilo.alignment = Qt::AlignRight | Qt::AlignVCenter;
        pagina.addText(rodape, QStringLiteral("Página %1 de %2").arg(numero).arg(total), estilo);
    };

    QVariant empresa;
    for (const QVariantMap& c : canhotos) {
        // `empresa` starts invalid, so the first row also gets a heading. Only the previous
        // company is remembered: rows out of company order would repeat headings.
        if (empresa != c.value(QStringLiteral("CODIGO_EMPRESA"))) {
            empresa = c.value(QStringLiteral("CODIGO_EMPRESA"));
            const QString nome = QStringLiteral("Empresa: %1 - %2")
                                     .arg(empresa.toString(), c.value(QStringLiteral("NOME_EMPRESA")).toString());
            // The band is 1 mm taller than a line and the text sits 1 mm down, which separates the
            // heading from the rows above.
            escritor.addBand(kLinha + 1, [&](report::Page& pagina, const QRectF& faixa) {
                pagina.addText(QRectF(faixa.left(), faixa.top() + 1, faixa.width(), kLinha), nome, negrito);
            });
        }
        escritor.addBand(kLinha, [&](report::Page& pagina, const QRectF& faixa) {
            const auto texto = [&](const Coluna& col, const QString& valor, const report::TextStyle& estilo) {
                pagina.addText(QRectF(faixa.left() + col.x, faixa.top(), col.largura, kLinha), valor, estilo);
            };
            texto(kNota,
                  QStringLiteral("%1 / %2").arg(c.value(QStringLiteral("NUMERO_DOCUMENTO")).toString(),
                                                c.value(QStringLiteral("SERIE")).toString()),
                  normal);
            texto(kSaida, c.value(QStringLiteral("DATA_SAIDA")).toDate().toString(QStringLiteral("dd/MM/yyyy")), normal);
            texto(kDias, c.value(QStringLiteral("DIAS_PENDENTE")).toString(), direita);
            texto(kCliente,
                  QStringLiteral("%1 - %2").arg(c.value(QStringLiteral("CODIGO_CLIENTE")).toString(),
                                                c.value(QStringLiteral("NOME_CLIENTE")).toString()),
                  normal);
            // Rows from the variant without an order have a null representative, which prints as
            // blank.
            texto(kRepresentante, c.value(QStringLiteral("REPRESENTANTE")).toString(), normal);
            // Brazilian format: 1234.5 prints as "1.234,50".
            texto(kValor, br.toString(c.value(QStringLiteral("VALOR_TOTAL")).toDouble(), 'f', 2), direita);
        });
    }
    // Outside the loop, so an empty list still prints a total of 0.
    escritor.addBand(kLinha + 2, [&](report::Page& pagina, const QRectF& faixa) {
        pagina.addText(QRectF(faixa.left(), faixa.top() + 2, faixa.width(), kLinha),
                       QStringLiteral("Total de canhotos pendentes: %1").arg(canhotos.size()), negrito);
    });
    // The footer shows the total number of pages, which is settled only after the last band, so no
    // band may follow this call.
    escritor.finish();
    return documento;
}
