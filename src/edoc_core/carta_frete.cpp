/*
 * Lays out freight letters for printing and decides how a reprint goes ahead. documentoCartasFrete
 * gives each letter one A4 page with three copies stacked on it, each drawn by desenharVia with
 * its own notice from avisosCartaFrete. The text comes from the letter's row, a map looked up by
 * upper-case column name, so the queries that fill the row and the names used here must agree.
 */
#include "edoc_core/carta_frete.h"

#include "platform/report/document.h"

#include <QLocale>

namespace {

// A column missing from the row gives an empty text rather than an error, so a misspelt name shows
// only as a blank on the page.
QString coluna(const QVariantMap& linha, const char* nome)
{
    return linha.value(QString::fromLatin1(nome)).toString().trimmed();
}

// Brazilian format with two decimals: 1234.5 becomes "1.234,50". A missing or null amount prints
// as "0,00".
QString valor(const QVariantMap& linha, const char* nome)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(linha.value(QString::fromLatin1(nome)).toDouble(), 'f', 2);
}

// One copy of the letter, `alturaMm` high from `topoMm`.
void desenharVia(report::Page& pagina, const CartaFreteImpressao& carta, const QStringList& aviso, double topoMm,
                 double alturaMm, bool semValor)
{
    const QVariantMap& l = carta.linha;
    const bool ciot = !coluna(l, "REGISTRO_CIOT").isEmpty();
    // On a page 210 wide this is 190, so the frame runs from 10 to 200, and the right-hand texts,
    // which start at 130 and are 68 wide, end at 198, just inside it.
    const double largura = pagina.size().width() - 20;
    report::TextStyle normal;
    report::TextStyle titulo;
    titulo.pointSize = 12;
    titulo.bold = true;
    pagina.addBox(QRectF(10, topoMm, largura, alturaMm - 4), QColor(), Qt::black);
    double y = topoMm + 2;
    // With the parameter, the emitter's header goes only on contracts; the title is then left out.
    const bool cabecalho = !carta.retirarCabecalho || ciot;
    if (cabecalho) {
        if (!carta.logotipo.isNull())
            pagina.addImage(QRectF(largura - 18, y + 9, 16, 8), carta.logotipo);
        pagina.addText(QRectF(12, y, 120, 5), coluna(l, "EMITENTE_NOME"), titulo);
        pagina.addText(QRectF(12, y + 5, 120, 4),
                       QStringLiteral("CNPJ %1   Inscr. Estadual %2").arg(coluna(l, "EMITENTE_CNPJ"), coluna(l, "EMITENTE_IE")),
                       normal);
        pagina.addText(QRectF(12, y + 9, 120, 4),
                       QStringLiteral("Endereço %1   CEP %2")
                           .arg(coluna(l, "EMITENTE_LOGRADOURO_COMPLETO"), coluna(l, "EMITENTE_CEP_COMPLETO")),
                       normal);
    }
    if (!carta.retirarCabecalho) {
        // Changed only after the emitter's name was drawn with the same style, which has to stay
        // on the left.
        titulo.alignment = Qt::AlignRight | Qt::AlignVCenter;
        pagina.addText(QRectF(130, y, largura - 122, 5),
                       ciot ? QStringLiteral("CONTRATO DE TRANSPORTES") : QStringLiteral("CARTA FRETE"), titulo);
        if (ciot)
            pagina.addText(QRectF(130, y + 5, largura - 122, 4), QStringLiteral("RODOVIÁRIO DE BENS"), normal);
    }
    pagina.addText(QRectF(130, y + 9, largura - 122, 4), QStringLiteral("Nº %1").arg(coluna(l, "NUMERO_CARTA_FRETE")),
                   normal);
    // Moves down by the same amount with or without the header, so the details start at the same
    // height on every copy, level with the notice on the right.
    y += 15;
    const QStringList linhas{
        QStringLiteral("CT-e %1 série %2   Emissão %3")
            .arg(coluna(l, "NUMERO_DOCUMENTO"), coluna(l, "SERIE"),
                 l.value(QStringLiteral("DATA_EMISSAO")).toDate().toString(QStringLiteral("dd/MM/yyyy"))),
        QStringLiteral("Subcontratado: %1   CPF/CNPJ %2").arg(coluna(l, "SUBCONTRATADO_NOME"), coluna(l, "SUBCONTRATADO_CPF_CNPJ")),
        QStringLiteral("MOTORISTA: %1   CPF %2").arg(coluna(l, "MOTORISTA_NOME"), coluna(l, "MOTORISTA_CPF")),
        QStringLiteral("Notas: %1").arg(coluna(l, "NOTA_FISCAL")),
        QStringLiteral("Valor combinado %1   ADIANTAMENTO DE FRETE %2   Saldo a receber %3")
            .arg(valor(l, "VALOR_COMBINADO"), valor(l, "SUBCONTRATADO_ADIANTAMENTO"), valor(l, "SALDO_RECEBER")),
    };
    for (const QString& texto : linhas) {
        pagina.addText(QRectF(12, y, largura - 70, 4.5), texto, normal);
        y += 4.5;
    }
    report::TextStyle estiloAviso;
    estiloAviso.bold = true;
    estiloAviso.pointSize = 7;
    estiloAviso.wrap = true;
    estiloAviso.alignment = Qt::AlignHCenter | Qt::AlignTop;
    pagina.addText(QRectF(largura - 50, topoMm + 17, 58, 20), aviso.join(QLatin1Char('\n')), estiloAviso);
    if (semValor) {
        report::TextStyle faixa;
        faixa.pointSize = 60;
        faixa.bold = true;
        faixa.alignment = Qt::AlignCenter;
        faixa.color = QColor(160, 160, 160);
        pagina.addText(QRectF(10, topoMm, largura, alturaMm - 4), QStringLiteral("Sem Valor"), faixa);
    }
}

} // namespace

// Gives exactly three notices, one for each copy from top to bottom, and documentoCartasFrete
// relies on that when it indexes them. With a CIOT registration the three are equal; without one
// each copy has its own text.
std::vector<QStringList> avisosCartaFrete(const QString& registroCiot)
{
    const QString atencao = QStringLiteral("A T E N Ç Ã O");
    if (!registroCiot.trimmed().isEmpty()) {
        const QStringList aviso{atencao, QStringLiteral("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS"),
                                QStringLiteral("REGISTRO NO CIOT: ") + registroCiot.trimmed()};
        return {aviso, aviso, aviso};
    }
    return {{atencao, QStringLiteral("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"), QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")},
            {atencao, QStringLiteral("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,"),
             QStringLiteral("PLACA E DADOS DO MOTORISTA")},
            {atencao, QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")}};
}

report::Document documentoCartasFrete(const std::vector<CartaFreteImpressao>& cartas, bool semValor)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = QStringLiteral("Carta Frete");
    for (const CartaFreteImpressao& carta : cartas) {
        report::Page& pagina = documento.addPage();
        const std::vector<QStringList> avisos = avisosCartaFrete(coluna(carta.linha, "REGISTRO_CIOT"));
        // Leaves 6 above the first copy and 6 below the last. At a height of 297 each copy gets
        // 95, so they start at 6, 101 and 196; the frame is 4 shorter than its share, which keeps
        // the copies apart.
        const double altura = (pagina.size().height() - 12) / 3;
        for (int via = 0; via < 3; ++via)
            desenharVia(pagina, carta, avisos[size_t(via)], 6 + via * altura, altura, semValor);
    }
    return documento;
}

// `perguntar` is called only for a listed user. Anyone else gets, without a question, the same
// result as a listed user who accepts the reprint and chooses the draft.
DecisaoReimpressao decidirReimpressao(bool usuarioListado, const QStringList& numerosCartas,
                                      const std::function<RespostaReimpressao(const QString& texto)>& perguntar)
{
    if (!usuarioListado)
        return {true, true, false};
    const RespostaReimpressao resposta = perguntar(QStringLiteral("Carta Frete  Nº [%1] já impressa.\nDeseja reimprimir?")
                                                       .arg(numerosCartas.join(QStringLiteral(", "))));
    // A refusal ends here, and the draft choice in the answer is then ignored.
    if (!resposta.sim)
        return {false, true, false};
    return {true, resposta.rascunho, !resposta.rascunho};
}
