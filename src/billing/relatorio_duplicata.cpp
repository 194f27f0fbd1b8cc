#include "billing/relatorio_duplicata.h"

#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"

namespace billing {
namespace {

constexpr double kAlturaVia = 136;

QString textoDe(const db::DataSet& q, const char* nome)
{
    return q.fieldByName(QLatin1String(nome)).asString();
}

QString moeda(const db::DataSet& q, const char* nome)
{
    return platform::FormatSettings::instance().formatFloat(QStringLiteral("#,##0.00"),
                                                            q.fieldByName(QLatin1String(nome)).asFloat());
}

QString dataDe(const db::DataSet& q, const char* nome)
{
    const db::Field& f = q.fieldByName(QLatin1String(nome));
    return f.isNull() ? QString() : f.asDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

report::TextStyle estilo(double pontos, bool negrito = false,
                         Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    report::TextStyle s;
    s.pointSize = pontos;
    s.bold = negrito;
    s.alignment = alinhamento;
    return s;
}

// One labelled cell: caption above, value below, in a frame.
void celula(report::Page& p, const QRectF& r, const QString& rotulo, const QString& texto)
{
    p.addBox(r, QColor(), Qt::black);
    p.addText(QRectF(r.left() + 1, r.top() + 0.5, r.width() - 2, 3.5), rotulo, estilo(6));
    p.addText(QRectF(r.left() + 1, r.top() + 4, r.width() - 2, r.height() - 4.5), texto,
              estilo(9, true, Qt::AlignCenter));
}

void desenhaVia(report::Page& p, const QRectF& b, const db::DataSet& q, const QImage& logo,
                const QString& via)
{
    const double x = b.left();
    const double w = b.width();
    double y = b.top() + 2;
    p.addBox(QRectF(x, y, w, kAlturaVia - 6), QColor(), Qt::black);

    if (!logo.isNull())
        p.addImage(QRectF(x + 2, y + 2, 30, 15), logo);
    const double tx = x + 35;
    p.addText(QRectF(tx, y + 2, w - 80, 5), textoDe(q, "NOME_EMPRESA"), estilo(10, true));
    p.addText(QRectF(tx, y + 7, w - 80, 4),
              textoDe(q, "ENDERECO_EMPRESA") + QStringLiteral(" - ") + textoDe(q, "BAIRRO_EMPRESA"),
              estilo(7));
    p.addText(QRectF(tx, y + 11, w - 80, 4),
              textoDe(q, "CIDADE_EMPRESA") + QStringLiteral("  Fone: ") + textoDe(q, "FONE_EMPRESA"),
              estilo(7));
    p.addText(QRectF(tx, y + 15, w - 80, 4),
              QStringLiteral("CNPJ: ") + textoDe(q, "CNPJ_EMPRESA") + QStringLiteral("  I.E.: ") +
                  textoDe(q, "IE_EMPRESA"),
              estilo(7));
    p.addText(QRectF(x + w - 45, y + 2, 43, 7), QStringLiteral("DUPLICATA"),
              estilo(12, true, Qt::AlignCenter));
    p.addText(QRectF(x + w - 45, y + 10, 43, 5), via, estilo(9, true, Qt::AlignCenter));
    p.addText(QRectF(x + w - 45, y + 15, 43, 4), QStringLiteral("Emissão: ") + dataDe(q, "DATA_EMISSAO"),
              estilo(7, false, Qt::AlignCenter));

    y += 22;
    const double c = (w - 4) / 5;
    celula(p, QRectF(x + 2, y, c, 11), QStringLiteral("Fatura Nº"), textoDe(q, "NUMERO_FATURA"));
    celula(p, QRectF(x + 2 + c, y, c, 11), QStringLiteral("Valor da Fatura R$"), moeda(q, "VALOR_FATURA"));
    celula(p, QRectF(x + 2 + 2 * c, y, c, 11), QStringLiteral("Duplicata Nº"),
           textoDe(q, "NUMERO_DUPLICATA"));
    celula(p, QRectF(x + 2 + 3 * c, y, c, 11), QStringLiteral("Valor da Duplicata R$"),
           moeda(q, "VALOR_DUPLICATA"));
    celula(p, QRectF(x + 2 + 4 * c, y, c, 11), QStringLiteral("Vencimento"), dataDe(q, "DATA_VENCIMENTO"));

    y += 13;
    const bool comDesconto = q.fieldByName(QStringLiteral("DESCONTO")).asFloat() > 0;
    p.addText(QRectF(x + 2, y, w - 4, 4),
              comDesconto ? QStringLiteral("Desconto de %1% até %2")
                                .arg(platform::FormatSettings::instance().formatFloat(
                                         q.fieldByName(QStringLiteral("DESCONTO")).asFloat()),
                                     dataDe(q, "DATA_DESCONTO"))
                          : QStringLiteral("Desconto: -"),
              estilo(7));

    y += 6;
    const QRectF sacado(x + 2, y, w - 4, 26);
    p.addBox(sacado, QColor(), Qt::black);
    p.addText(QRectF(x + 3, y + 1, 40, 4), QStringLiteral("Sacado"), estilo(6));
    p.addText(QRectF(x + 3, y + 5, w - 6, 4),
              textoDe(q, "NOME_SACADO") + QStringLiteral(" (") + textoDe(q, "CODIGO_CLIENTE") +
                  QStringLiteral(")"),
              estilo(8, true));
    p.addText(QRectF(x + 3, y + 10, w - 6, 4),
              textoDe(q, "ENDERECO_SACADO") + QStringLiteral(" - ") + textoDe(q, "BAIRRO_SACADO"), estilo(7));
    p.addText(QRectF(x + 3, y + 14, w - 6, 4),
              QStringLiteral("CEP: ") + textoDe(q, "CEP_SACADO") + QStringLiteral("  ") +
                  textoDe(q, "CIDADE_SACADO") + QStringLiteral("/") + textoDe(q, "UF_SACADO"),
              estilo(7));
    p.addText(QRectF(x + 3, y + 18, w - 6, 4),
              QStringLiteral("CNPJ/CPF: ") + textoDe(q, "CNPJ_SACADO") + QStringLiteral("  I.E.: ") +
                  textoDe(q, "IE_SACADO"),
              estilo(7));

    y += 28;
    const QRectF extenso(x + 2, y, w - 4, 14);
    p.addBox(extenso, QColor(), Qt::black);
    p.addText(QRectF(x + 3, y + 1, 40, 4), QStringLiteral("Valor por extenso"), estilo(6));
    report::TextStyle quebra = estilo(8, true);
    quebra.wrap = true;
    p.addText(QRectF(x + 3, y + 5, w - 6, 8.5), textoDe(q, "EXTENSO"), quebra);

    y += 16;
    report::TextStyle aceite = estilo(7.5);
    aceite.wrap = true;
    p.addText(QRectF(x + 2, y, w - 4, 12),
              QStringLiteral(
                  "Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que "
                  "pagarei à ") +
                  textoDe(q, "NOME_EMPRESA") +
                  QStringLiteral("., ou à sua ordem na praça e vencimento acima indicados."),
              aceite);

    y += 22;
    p.addLine(QPointF(x + 8, y), QPointF(x + 70, y));
    p.addLine(QPointF(x + w - 80, y), QPointF(x + w - 8, y));
    p.addText(QRectF(x + 8, y + 1, 62, 4), QStringLiteral("Data do aceite"),
              estilo(7, false, Qt::AlignCenter));
    p.addText(QRectF(x + w - 80, y + 1, 72, 4), QStringLiteral("Assinatura do sacado"),
              estilo(7, false, Qt::AlignCenter));
}

} // namespace

report::Document relatorioDuplicatas(db::DataSet& q)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
    documento.title = QStringLiteral("Duplicatas");
    report::BandWriter escritor(documento);
    if (q.active()) {
        for (q.first(); !q.eof(); q.next()) {
            QImage logo;
            const QByteArray bytes = q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes();
            if (!bytes.isEmpty())
                logo = QImage::fromData(bytes);
            for (const QString& via : {QStringLiteral("1ª Via"), QStringLiteral("2ª Via")})
                escritor.addBand(kAlturaVia,
                                 [&](report::Page& p, const QRectF& b) { desenhaVia(p, b, q, logo, via); });
        }
    }
    escritor.finish();
    return documento;
}

} // namespace billing
