/*
 * Builds the two SQL texts, picks the duplicate query for one row, and lays voucher rows out on A4
 * portrait pages. A caller opens the text of sqlDocumentosFinanceiros, places the cursor on a note
 * and hands the data set to consultaDuplicata, which reads that row and may run one count of its
 * own. The rows of sqlVoucher go to relatorioVoucher, which walks them itself. No state is kept
 * between calls; the column aliases in the SQL are what ties the texts to their readers, so both
 * change together.
 */
#include "edoc_core/faturamento/documentos_financeiros.h"

#include "frame/U_MERVA.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/band_writer.h"
#include "platform/report/document.h"

namespace {

// Drawing takes 4 above the title, 14 for the title and four rows of 8, ending at 50, with the
// separator at 60. A fifth row would still fit (58); a sixth (66) needs a taller band.
constexpr double kAlturaVoucher = 62.0;

void desenharVoucher(report::Page& pagina, const QRectF& faixa, const db::DataSet& q)
{
    const auto campo = [&q](const char* nome) { return q.fieldByName(QString::fromLatin1(nome)).asString(); };
    report::TextStyle normal;
    normal.pointSize = 10;
    report::TextStyle titulo = normal;
    titulo.pointSize = 14;
    titulo.bold = true;
    titulo.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    report::TextStyle rotulo = normal;
    rotulo.bold = true;

    const double x = faixa.left();
    const double largura = faixa.width();
    double y = faixa.top() + 4;
    pagina.addBox(QRectF(x, y, largura, 10), QColor(230, 230, 230), Qt::black);
    pagina.addText(QRectF(x, y, largura, 10), QStringLiteral("VOUCHER DE DEVOLUÇÃO"), titulo);
    y += 14;
    const QList<QPair<QString, QString>> linhas{
        {QStringLiteral("Nota de Entrada:"), campo("NUMERO_NOTA_ENTRADA") + QStringLiteral(" / Série ") +
                                                 campo("SERIE_NOTA_ENTRADA")},
        {QStringLiteral("Nota de Saída:"), campo("NUMERO_NOTA_SAIDA") + QStringLiteral(" / Série ") +
                                               campo("SERIE_NOTA_SAIDA")},
        {QStringLiteral("Valor:"), QStringLiteral("R$ ") +
                                       platform::FormatSettings::instance().formatFloat(QStringLiteral("#,0.00"),
                                                                       q.fieldByName(QStringLiteral("VALOR")).asFloat())},
        {QStringLiteral("Sequencial:"), campo("SEQUENCIAL_NOTA_ENTRADA")},
    };
    // Labels are 40 wide and values start at 42; a step of 8 for cells 7 high keeps rows from
    // touching.
    for (const auto& [nome, valor] : linhas) {
        pagina.addText(QRectF(x, y, 40, 7), nome, rotulo);
        pagina.addText(QRectF(x + 42, y, largura - 42, 7), valor, normal);
        y += 8;
    }
    // Placed from the band's bottom rather than from `y`, so it does not move when rows are added.
    pagina.addLine(QPointF(x, faixa.bottom() - 2), QPointF(faixa.right(), faixa.bottom() - 2), 0.1, Qt::gray);
}

} // namespace

QString sqlDocumentosFinanceiros()
{
    // The outer joins keep notes without a load list, order or collection kind: a null EC.TIPO
    // decodes to 'N' and a null load list makes the MARCHANT count 0. The keys of list 7 must be
    // in CLAUSULA_IN before the query is opened.
    return QStringLiteral(
        "SELECT /*PRG#5129*/ N.CODIGO_EMPRESA, S.SEQUENCIAL_NOTA_SAIDA, "
        "DECODE(EC.TIPO, 'CA', 'S', 'N') DUPLICATA, S.SEQUENCIAL_ROMANEIO, "
        // A dealer's load: orders of the load list whose representative is their customer itself,
        // on a commission of composition 'R'.
        "(SELECT COUNT(*) FROM MERVA_VEN.PEDIDO PM "
        "JOIN MERVA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE "
        "WHERE PM.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO AND RP.CODIGO_CLIENTE = PM.CODIGO_CLIENTE "
        "AND RP.COMPOSICAO_COMISSAO = 'R') MARCHANT, "
        "R.DISTRIBUIR "
        "FROM MERVA_MAT.NOTA_SAIDA S "
        "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
        "LEFT JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
        "LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
        "LEFT JOIN MERVA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
        "WHERE S.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 7) "
        "ORDER BY S.SEQUENCIAL_NOTA_SAIDA DESC");
}

ConsultaDuplicata consultaDuplicata(const db::DataSet& Q_Documentos_Financeiros)
{
    const auto campo = [&](const char* nome) { return Q_Documentos_Financeiros.fieldByName(QString::fromLatin1(nome)); };
    // The branch is compared in exact upper case, so surrounding blanks are removed first; an
    // empty branch ends in Padrao.
    const QString ramo = BuscaRamoAtividade(campo("CODIGO_EMPRESA").asFloat()).trimmed();
    if (ramo != QLatin1String("FRIG") && ramo != QLatin1String("SOAP"))
        return ConsultaDuplicata::Padrao;
    // A dealer's load, or one distributed through a dealer ("C"), is billed against the dealer.
    if (campo("MARCHANT").asFloat() > 0 || campo("DISTRIBUIR").asString() == QLatin1String("C"))
        return ConsultaDuplicata::Marchant;
    // This looks at customers flagged MARCHANT in CLIENTE, a different mark from the row's
    // MARCHANT column, which counts orders. With MARCHANT 2 this point is not reached; with
    // MARCHANT 0 and no "C", a count of 3 gives SemTitulo and 0 gives MetodoC.
    db::Query Q_VerificaMarchant;
    Q_VerificaMarchant.setSqlText(QStringLiteral(
        "SELECT /*PRG#5129*/ COUNT(*) QUANTIDADE FROM MERVA_MAT.NOTA_SAIDA S "
        "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
        "WHERE S.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND C.MARCHANT = 1"));
    Q_VerificaMarchant.paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setValue(campo("SEQUENCIAL_ROMANEIO").value());
    Q_VerificaMarchant.open();
    return Q_VerificaMarchant.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0 ? ConsultaDuplicata::SemTitulo
                                                                                          : ConsultaDuplicata::MetodoC;
}

QString sqlVoucher()
{
    // Vouchers are matched through the note's recipient entity, not the note itself, so two notes
    // of one customer list the same vouchers. Reading them does not change VOUCHER_UTILIZADO.
    return QStringLiteral(
        "SELECT /*PRG#5129*/ B.NUMERO_NOTA_ENTRADA, B.SERIE_NOTA_ENTRADA, B.NUMERO_NOTA_SAIDA, B.SERIE_NOTA_SAIDA, "
        "B.VALOR, B.SEQUENCIAL_NOTA_ENTRADA "
        "FROM MERVA_VEN.BOLETIM_OCORRENCIA_DEV B "
        "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_ENTIDADE_DEST = B.ID_ENTIDADE "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTAFISCAL AND B.OPCAO_DEVOLUCAO = 'C' AND B.VOUCHER_UTILIZADO = 0 "
        "ORDER BY B.SEQUENCIAL_NOTA_ENTRADA");
}

report::Document relatorioVoucher(db::DataSet& QVoucher)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait));
    documento.title = QStringLiteral("Voucher de Devolução");
    report::BandWriter bandas(documento);
    // The lambda holds QVoucher by reference and reads whichever row the cursor is on when it
    // runs. The walk starts with first() and leaves the cursor at the end; an empty query adds no
    // band.
    for (QVoucher.first(); !QVoucher.eof(); QVoucher.next())
        bandas.addBand(kAlturaVoucher, [&](report::Page& pagina, const QRectF& faixa) { desenharVoucher(pagina, faixa, QVoucher); });
    bandas.finish();
    return documento;
}
