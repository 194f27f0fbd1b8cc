/*
 * Builds the printed design of the bank slips as lists of positioned controls. The first call of
 * layout() builds all four models and later calls hand out the same objects. For each model
 * construir() sets the band heights, fills the delivery receipt with construirEntrega() and the
 * other three parts with construirFicha(), then indexes the items. Both fill a band through a
 * Construtor, so the order of their calls is also the drawing order. Control names, mostly a stem
 * plus the suffix from sufixo(), tie the design to the code that fills it, so a changed name
 * breaks that tie.
 */
#include "impressao/desenho_boleto.h"

#include "impressao/logos_bancos.h"

namespace slip::desenho {

namespace {

// Positions and sizes are in millimetres, measured inside each band.
constexpr double Largura = 190;       // the band
constexpr double BlocoEsquerdo = 138; // the right-hand column starts here
// Runs 0.8 past the band's width, so the cutting line is slightly longer than the grid lines.
constexpr double LinhaCorte = 190.8;

constexpr Qt::Alignment Esquerda = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Direita = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Centro = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment Topo = Qt::AlignLeft | Qt::AlignTop;

// Adds the controls of one part, each drawn over the ones added before it.
class Construtor
{
public:
    // Keeps a reference to the band, which must outlive this object.
    explicit Construtor(SlipBand& banda) : m_banda(banda) {}

    SlipLayoutItem& texto(const QString& nome, const QRectF& r, const QString& texto, double tamanho,
                          Qt::Alignment alinhamento, bool negrito = false)
    {
        // The reference is used at once, before another control is added; callers must do the same
        // with the one returned here.
        SlipLayoutItem& i = novo(nome, SlipLayoutItem::Kind::Text, r);
        i.text = texto;
        i.style.pointSize = tamanho;
        i.style.alignment = alinhamento;
        i.style.bold = negrito;
        return i;
    }

    // A fixed caption of the design.
    SlipLayoutItem& rotulo(const QRectF& r, const QString& legenda, double tamanho = 6,
                           Qt::Alignment alinhamento = Topo)
    {
        // The empty name marks a control that cannot be looked up by name.
        return texto(QString(), r, legenda, tamanho, alinhamento);
    }

    // A field the fill sets; its design text is empty.
    SlipLayoutItem& campo(const QString& nome, const QRectF& r, double tamanho = 8,
                          Qt::Alignment alinhamento = Esquerda, bool negrito = false)
    {
        return texto(nome, r, QString(), tamanho, alinhamento, negrito);
    }

    // A box of the grid: its caption at the top, its field under it.
    SlipLayoutItem& celula(double x, double y, double w, double h, const QString& legenda, const QString& nomeCampo,
                           Qt::Alignment alinhamento = Esquerda, double tamanho = 8, bool negrito = false,
                           const QString& nomeLegenda = QString())
    {
        // The caption takes the top 2.5 of the box, inset 0.8 from each side. It has a name only
        // where a caller passes nomeLegenda.
        texto(nomeLegenda, QRectF(x + 0.8, y + 0.2, w - 1.6, 2.5), legenda, 6, Topo);
        // The field gets what is left under the caption, but at least 3.4 so that a line of text
        // fits. A box 7 high gives 7 - 2.8 = 4.2; one 5.7 high would give 2.9 and gets 3.4. The
        // field is added last, so the returned reference is the field and not its caption.
        return campo(nomeCampo, QRectF(x + 0.8, y + 2.6, w - 1.6, std::max(3.4, h - 2.8)), tamanho, alinhamento,
                     negrito);
    }

    void linha(double x1, double y1, double x2, double y2, double espessura = 0.2)
    {
        // The rectangle holds the two end points as its corners, so a horizontal line has height 0
        // and a vertical one width 0.
        novo(QString(), SlipLayoutItem::Kind::Line, QRectF(QPointF(x1, y1), QPointF(x2, y2))).lineWidth = espessura;
    }

    void horizontal(double y, double x1 = 0, double x2 = Largura, double espessura = 0.2)
    {
        linha(x1, y, x2, y, espessura);
    }

    void vertical(double x, double y1, double y2, double espessura = 0.2) { linha(x, y1, x, y2, espessura); }

    // The cutting line under a part, dashed across the page.
    void corte(double y)
    {
        // Each dash is a control of its own, 1.5 long with a gap of 1. The last starts at 190 and
        // std::min cuts it at 190.8, so it is 0.8 long.
        for (double x = 0; x < LinhaCorte; x += 2.5)
            linha(x, y, std::min(x + 1.5, LinhaCorte), y, 0.15);
    }

    SlipLayoutItem& figura(const QString& nome, const QRectF& r, const QString& banco = QString())
    {
        SlipLayoutItem& i = novo(nome, SlipLayoutItem::Kind::Picture, r);
        i.logo = banco;
        // Without a bank the picture stays empty, as for the bar code, which is drawn later. With
        // one, the image is loaded now and becomes part of the design.
        if (!banco.isEmpty())
            i.picture = LogoBanco(banco);
        return i;
    }

private:
    SlipLayoutItem& novo(const QString& nome, SlipLayoutItem::Kind tipo, const QRectF& r)
    {
        SlipLayoutItem i;
        i.name = nome;
        i.kind = tipo;
        i.rect = r;
        // The count before the insertion gives 0, 1, 2 and so on, so a later control lies above an
        // earlier one.
        i.z = int(m_banda.items.size());
        m_banda.items.push_back(std::move(i));
        // Adding another control may move the stored items, so this reference should not be kept
        // across a further call.
        return m_banda.items.back();
    }

    SlipBand& m_banda;
};

// The logos a part of a model holds, stacked at the place of the bank's name.
QList<Logo> logosDaParte(Modelo modelo, const QString& parte)
{
    // The names differ by model and do not all follow the suffix rule; they must stay exactly as
    // spelled for lookups by name to work.
    switch (modelo) {
    case Modelo::Geral:
        return logosGerais(parte);
    case Modelo::Caixa:
        return {{QStringLiteral("imgNomeBanco") + parte, QStringLiteral("104")}};
    case Modelo::Banestes: {
        // The receipt has an empty suffix but its logo ends with "1", giving
        // imgNomeBancoBanestes1; the copies give imgNomeBancoBanestes2 and imgNomeBancoBanestes3.
        // In the delivery receipt the part's name comes before the bank's.
        const QString nome = parte == u"Entrega" ? QStringLiteral("imgNomeBancoEntregaBanestes")
                                                 : QStringLiteral("imgNomeBancoBanestes") +
                                                       (parte.isEmpty() ? QStringLiteral("1") : parte);
        return {{nome, QStringLiteral("021")}};
    }
    case Modelo::SemRegistro:
        break;
    }
    // Bank 399 has no bank name in its control names, and in the compensation slip the suffix is
    // "03" instead of "3".
    const QString hsbc = parte == u"3" ? QStringLiteral("imgNomeBanco03") : QStringLiteral("imgNomeBanco") + parte;
    const QString real = parte == u"Entrega" ? QStringLiteral("imgNomeBancoEntregaReal")
                                             : QStringLiteral("imgNomeBancoReal") + parte;
    // Two logos share one place here, bank 356 after bank 399 and therefore above it.
    return {{hsbc, QStringLiteral("399")}, {real, QStringLiteral("356")}};
}

// The vocabulary of a model's captions.
struct Legendas
{
    // The defaults serve three models; legendas() replaces all six texts for SemRegistro.
    QString beneficiario = QStringLiteral("Beneficiário");
    QString pagador = QStringLiteral("Pagador");
    QString agenciaCodigo = QStringLiteral("Agência/Código Beneficiário");
    QString cpfCnpj = QStringLiteral("CPF/CNPJ do Pagador");
    QString dataDocumento = QStringLiteral("Data do Documento");
    QString instrucoes = QStringLiteral(
        "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)");
};

Legendas legendas(Modelo modelo)
{
    Legendas l;
    // This model keeps the words Cedente and Sacado. A caption added to Legendas needs its variant
    // here too if it names either party.
    if (modelo == Modelo::SemRegistro) {
        l.beneficiario = QStringLiteral("Cedente");
        l.pagador = QStringLiteral("Sacado");
        l.agenciaCodigo = QStringLiteral("Agência/Código Cedente");
        l.cpfCnpj = QStringLiteral("CPF/CNPJ do Sacado");
        l.dataDocumento = QStringLiteral("Data de Emissão");
        l.instrucoes = QStringLiteral(
            "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)");
    }
    return l;
}

void cabecalhoBanco(Construtor& c, Modelo modelo, const QString& parteLogo, const QString& nomeBanco,
                    const QString& codigoBanco, double base, double tamanhoNome, double tamanhoCodigo)
{
    // The place ends 0.3 above the base line, so the picture does not touch the rule: with base 9
    // it runs from 0.3 to 8.7.
    const QRectF lugar(0.5, 0.3, 35, base - 0.6);
    // Every logo gets the same rectangle, so the general layout stacks up to 16 pictures here.
    for (const Logo& logo : logosDaParte(modelo, parteLogo))
        c.figura(logo.nome, lugar, logo.banco);
    // The bank's name shares the logos' rectangle and is added after them, so it lies on top.
    // Banestes has no such control in any part, and code that fills the name must allow for its
    // absence.
    if (modelo != Modelo::Banestes)
        c.campo(nomeBanco, lugar, tamanhoNome, Centro, true);
    // These two rules enclose the bank code, whose field spans exactly the 20.5 between them.
    c.vertical(36.5, base - 6.5, base, 0.5);
    c.vertical(57, base - 6.5, base, 0.5);
    c.campo(codigoBanco, QRectF(36.5, base - 7, 20.5, 7), tamanhoCodigo, Centro, true);
    c.horizontal(base, 0, Largura, 0.4);
}

// The payer's receipt, the registration copy and the compensation slip: rows 1 to 8 of the
// compensation slip, with what each part and model has of its own.
void construirFicha(SlipBand& banda, Modelo modelo, Parte parte)
{
    Construtor c(banda);
    const Legendas l = legendas(modelo);
    // Empty for the receipt, so its controls carry the bare names: txtAceite there, txtAceite2 and
    // txtAceite3 in the other two parts.
    const QString s = sufixo(parte);
    const bool recibo = parte == Parte::Recibo;
    // Top of row 3, from which the rows above and below are placed. The registration copy starts
    // half a millimetre higher than the other parts.
    const double linha3 = parte == Parte::Registro ? 15.5 : 16;
    // Bottom of the header and top of row 2: 16 - 7 = 9, or 8.5 in the registration copy.
    const double base1 = linha3 - 7;
    // Extra height of row 3 for the beneficiary's address. Everything below shifts by it, and
    // construir() makes this model's receipt band 5.6 higher than the general one (102.7 against
    // 97.1) to match.
    const double extra3 = modelo == Modelo::SemRegistro && recibo ? 5.6 : 0;
    const double R = BlocoEsquerdo;
    const double WR = Largura - R;

    // Row 1: the bank, its code and the part's title or the digitable line.
    cabecalhoBanco(c, modelo, sufixo(parte), QStringLiteral("txtNomeBanco") + s,
                   QStringLiteral("txtCodigoBanco") + s, base1, 10, 18);
    // The title area is chosen by part first and by model only for the receipt. The digitable line
    // has fixed names instead of the part's suffix: txtLinhaDigitavel3 here, txtLinhaDigitavel4 in
    // the Caixa receipt and txtLinhaDigitavel in the general and Banestes receipts.
    if (parte == Parte::Compensacao) {
        c.campo(QStringLiteral("txtLinhaDigitavel3"), QRectF(63, base1 - 6.5, 127, 6.5), 12, Centro, true);
    } else if (parte == Parte::Registro) {
        c.rotulo(QRectF(60, base1 - 6.5, 130, 6.5), QStringLiteral("Ficha de Registro"), 12, Direita);
    } else if (modelo == Modelo::Caixa) {
        // The title fills 0 to 3.6 and the digitable line starts right under it, at 9 - 5.4 = 3.6.
        c.rotulo(QRectF(58, 0, 132, 3.6), QStringLiteral("Recibo do Pagador"), 9, Direita);
        c.campo(QStringLiteral("txtLinhaDigitavel4"), QRectF(63, base1 - 5.4, 127, 5.4), 12, Centro, true);
    } else if (modelo == Modelo::SemRegistro) {
        c.texto(QStringLiteral("lblReciboSacado"), QRectF(58, base1 - 6.5, 132, 6.5),
                QStringLiteral("Recibo do Sacado"), 12, Direita);
        c.rotulo(QRectF(60, base1 - 6.5, 80, 6.5), QStringLiteral("CNR - COBRANÇA NÃO REGISTRADA"), 8, Esquerda);
    } else {
        c.texto(QStringLiteral("lblReciboSacado"), QRectF(58, base1 - 6.5, 132, 6.5),
                QStringLiteral("Recibo do Pagador"), 11, Direita);
        // The title takes 0 to 4, which leaves 4.2 to 9 for the digitable line below it.
        c.texto(QStringLiteral("lblReciboPagador"), QRectF(58, 0, 132, 4), QStringLiteral("Recibo do Pagador"), 10,
                Direita);
        c.campo(QStringLiteral("txtLinhaDigitavel"), QRectF(58, base1 - 4.8, 132, 4.8), 11, Direita, true);
    }

    // Row 2: payment place and due date.
    const double y2 = base1;
    const QString legendaLocal = modelo == Modelo::Caixa
                                     ? QStringLiteral("Local de Pagamento")
                                     : QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer "
                                                      "agência até o vencimento)");
    // SemRegistro gives up the last 28 of the 138 for the instalment box; the other models use the
    // full width up to the right-hand column.
    const double larguraLocal = modelo == Modelo::SemRegistro ? 110 : R;
    c.celula(0, y2, larguraLocal, 7, legendaLocal, QStringLiteral("txtLocalPagamento") + s, Esquerda, 8, false,
             QStringLiteral("lblLocalPagamento") + s);
    if (modelo == Modelo::SemRegistro) {
        c.celula(110, y2, R - 110, 7, QStringLiteral("Parcela"), QStringLiteral("txtParcela") + s, Centro, 9);
        c.vertical(110, y2, y2 + 7);
    }
    // This box starts at the same x in each row, and a single vertical rule drawn after row 7
    // closes them all.
    c.celula(R, y2, WR, 7, QStringLiteral("Vencimento"), QStringLiteral("txtDataVencimento") + s, Direita, 9, true);
    c.horizontal(linha3);

    // Row 3: the beneficiary; the fill moves the name, its caption and the address.
    const double h3 = 7 + extra3;
    // The caption is separate from the field, not made by celula(), so that each can be moved on
    // its own.
    c.texto(QStringLiteral("lblNomeCedente") + s, QRectF(0.8, linha3 + 0.2, 12, 2.5), l.beneficiario, 6, Topo);
    c.campo(QStringLiteral("txtNomeCedente") + s, QRectF(12.7, linha3 + 2.6, 124, 3.4));
    // The SemRegistro receipt has two address lines, placed in the extra height. Its other parts
    // have no address control at all, while the remaining models have one line in 5-point type,
    // named with the part's suffix.
    if (modelo == Modelo::SemRegistro && recibo) {
        c.campo(QStringLiteral("txtCedenteRuaNumeroComplementoBairro"), QRectF(2.1, linha3 + 6.0, 134, 3.4));
        c.campo(QStringLiteral("txtCedenteCEPEstado"), QRectF(2.1, linha3 + 9.2, 134, 3.4));
    } else if (modelo != Modelo::SemRegistro) {
        c.campo(QStringLiteral("txtEnderecoCedente") + s, QRectF(12.7, linha3 + 4, 124, 2.2), 5);
    }
    // The general receipt has a caption text of its own; every other case takes the model's.
    const QString legendaAgencia =
        recibo && modelo == Modelo::Geral ? QStringLiteral("Agência/Código Beneficiario") : l.agenciaCodigo;
    c.celula(R, linha3, WR, 7, legendaAgencia, QStringLiteral("txtAgenciaCodigoCedente") + s, Direita);
    // The box above keeps its height of 7, so this caption starts in the 5.6 left under it.
    if (extra3 > 0)
        c.rotulo(QRectF(R + 0.8, linha3 + 7.2, WR - 1.6, 2.5), QStringLiteral("Para Uso do Banco"));
    // Without the extra height 16 + 7 = 23; in the SemRegistro receipt 16 + 12.6 = 28.6.
    const double y4 = linha3 + h3;
    c.horizontal(y4);

    // Row 4: the document.
    c.celula(0, y4, 30, 7, l.dataDocumento, QStringLiteral("txtDataDocumento") + s, Centro);
    c.celula(30, y4, 38, 7, QStringLiteral("Número do Documento"), QStringLiteral("txtNumeroDocumento") + s, Centro);
    c.celula(68, y4, 20, 7, QStringLiteral("Espécie Doc."), QStringLiteral("txtEspecieDocumento") + s, Centro);
    c.celula(88, y4, 14, 7, QStringLiteral("Aceite"), QStringLiteral("txtAceite") + s, Centro);
    c.celula(102, y4, R - 102, 7, QStringLiteral("Data do Processamento"), QStringLiteral("txtDataProcessamento") + s,
             Centro);
    // The separators repeat the left edges of the boxes above, so a changed box width must be
    // changed here as well.
    for (const double x : {30.0, 68.0, 88.0, 102.0})
        c.vertical(x, y4, y4 + 7);
    c.celula(R, y4, WR, 7, QStringLiteral("Nosso Número"), QStringLiteral("txtNossoNumero") + s, Direita);
    const double y5 = y4 + 7;
    c.horizontal(y5);

    // Row 5: bank use, CIP, wallet and currency.
    const bool caixa = modelo == Modelo::Caixa;
    // Caixa and SemRegistro have no CIP box, and their first and third columns are wider instead.
    const bool cip = modelo == Modelo::Geral || modelo == Modelo::Banestes;
    // The spelling changes from part to part, so the name cannot be built from the suffix.
    const QString nomeCip = parte == Parte::Recibo   ? QStringLiteral("txtCIP")
                            : parte == Parte::Registro ? QStringLiteral("txtCip2")
                                                       : QStringLiteral("txtCIP3");
    // Left edge of the next column. The lambda captures it by reference and advances it, so the
    // order of the calls below is the order on paper.
    double x = 0;
    const auto coluna = [&](double w, const QString& legenda, const QString& nome) {
        c.celula(x, y5, w, 7, legenda, nome, Centro);
        // The first column starts at the band's edge and needs no rule on its left.
        if (x > 0)
            c.vertical(x, y5, y5 + 7);
        x += w;
    };
    coluna(cip ? 24 : 30, QStringLiteral("Uso do Banco"), QStringLiteral("txtUsoBanco") + s);
    if (cip)
        coluna(14, QStringLiteral("CIP"), nomeCip);
    coluna(cip ? 18 : 22, QStringLiteral("Carteira"), QStringLiteral("txtCarteira") + s);
    coluna(20, caixa ? QStringLiteral("Espécie Moeda") : QStringLiteral("Espécie"),
           QStringLiteral("txtEspecieMoeda") + s);
    coluna(30, caixa ? QStringLiteral("Quantidade Moeda ") : QStringLiteral("Quantidade"),
           QStringLiteral("txtQuantidadeMoeda") + s);
    // The last column takes the rest up to the right-hand block. With CIP, 24 + 14 + 18 + 20 + 30
    // = 106 leaves 32; without it, 30 + 22 + 20 + 30 = 102 leaves 36. A new column must keep the
    // sum below 138.
    coluna(R - x, caixa ? QStringLiteral("xValor") : QStringLiteral("Valor"), QStringLiteral("txtValorMoeda") + s);
    c.celula(R, y5, WR, 7, QStringLiteral("(=) Valor do Documento"), QStringLiteral("txtValorDocumento") + s, Direita,
             9, true);
    const double y6 = y5 + 7;
    c.horizontal(y6);

    // Row 6: instructions, and the deductions and additions on the right.
    c.texto(QStringLiteral("lblInstrucoes") + s, QRectF(0.8, y6 + 0.2, R - 1.6, 2.5), l.instrucoes, 6, Topo);
    // The field starts 2.6 below the row's top and is 28 high, so it ends at 30.6, exactly on the
    // row's bottom rule. The reference is used up before the next control is added.
    SlipLayoutItem& instrucoes =
        c.campo(QStringLiteral("txtInstrucoes") + s, QRectF(0.8, y6 + 2.6, R - 1.6, 28), 7, Topo);
    instrucoes.style.wrap = true;
    // Nine placeholder lines stand in the design, unlike the other fields, whose design text is
    // empty.
    instrucoes.setLines({QStringLiteral("Linha 1"), QStringLiteral("Linha 2"), QStringLiteral("Linha 3"),
                         QStringLiteral("Linha 4"), QStringLiteral("Linha 5"), QStringLiteral("Linha 6"),
                         QStringLiteral("Linha 7"), QStringLiteral("Linha 8"), QStringLiteral("Linha 9")});
    // Five equal boxes of 6.12 fill the same 30.6 as the instructions on the left. A sixth entry
    // in the table would run past the row unless this divisor changed.
    const double alturaValor = 30.6 / 5;
    const bool legendasFixas = modelo == Modelo::SemRegistro;
    // Caixa words some captions differently, hence the two caption columns. An empty nomeLegenda
    // means that the caption is fixed.
    const struct
    {
        const char* legenda;
        const char* legendaCaixa;
        const char* nomeLegenda;
        const char* campo;
    } valores[] = {
        {"(-) Desconto/Abatimento", "(-) Desconto", "", "txtValorDescontoAbatimento"},
        {"(-) Outras Deduções", "(-) Outras Deduções/Abatimentos", "lblOutrasDeducoes", "txtValorDescontoAbatimentoB"},
        {"(+) Mora/Multa", "(+) Mora/Multa/Juros", "", "txtValorMoraMulta"},
        {"(+) Outros Acréscimos", "(+) Outros Acréscimos", "lblOutrosAcrescimos", "txtValorMoraMultaB"},
        {"(=) Valor Cobrado", "(=) Valor Cobrado", "", "txtValorCobrado"},
    };
    double yv = y6;
    for (const auto& v : valores) {
        // A caption gets a name, with the part's suffix, only where the table gives one and the
        // model is not SemRegistro. Code that looks these captions up must accept that they are
        // missing in that model.
        const QString nomeLegenda =
            legendasFixas || !*v.nomeLegenda ? QString() : QString::fromLatin1(v.nomeLegenda) + s;
        // The captions hold accented letters and are read as UTF-8; the control names are plain
        // ASCII.
        c.celula(R, yv, WR, alturaValor, QString::fromUtf8(caixa ? v.legendaCaixa : v.legenda),
                 QString::fromLatin1(v.campo) + s, Direita, 8, false, nomeLegenda);
        yv += alturaValor;
        c.horizontal(yv, R, Largura);
    }
    // Repeats the sum of the five boxes instead of using yv, which went through five additions and
    // may differ by rounding.
    const double y7 = y6 + 30.6;
    c.horizontal(y7);

    // Row 7: the payer.
    c.rotulo(QRectF(0.8, y7 + 0.2, 11, 2.5), l.pagador);
    c.campo(QStringLiteral("txtSacadoNome") + s, QRectF(12, y7 + 0.4, R - 13, 3.4));
    c.campo(QStringLiteral("txtSacadoRuaNumeroComplemento") + s, QRectF(12, y7 + 3.9, R - 13, 3.4));
    c.campo(QStringLiteral("txtSacadoCEPBairroCidadeEstado") + s, QRectF(12, y7 + 7.4, R - 13, 3.4));
    c.celula(R, y7, WR, 5.7, l.cpfCnpj, QStringLiteral("txtSacadoCPFCGC") + s, Direita);
    c.celula(R, y7 + 5.7, WR, 5.7, QStringLiteral("Código de Baixa"), QStringLiteral("txtCodigoBaixa") + s, Direita);
    c.horizontal(y7 + 5.7, R, Largura);
    // Two boxes of 5.7 on the right give the row its height of 11.4.
    const double y8 = y7 + 11.4;
    c.horizontal(y8);
    // One rule closes the right-hand column from row 2 down to row 7. It can be drawn only now,
    // when y8 is known.
    c.vertical(R, y2, y8);

    // Row 8: the guarantor (not in the registration copy), and bank 021's key.
    if (parte != Parte::Registro) {
        c.texto(QStringLiteral("lblSacadoAvalista") + s, QRectF(0.8, y8 + 0.3, 20, 2.8),
                QStringLiteral("Sacador / Avalista "), 6, Esquerda);
        // Name and document number meet at 72 and end at 102, where the Banestes key begins.
        c.campo(QStringLiteral("txtSacadoAvalistaNome") + s, QRectF(20, y8 + 0.3, 52, 2.8), 6);
        c.campo(QStringLiteral("txtSacadoAvalistaCPFCGC") + s, QRectF(72, y8 + 0.3, 30, 2.8), 6);
    }
    if (modelo == Modelo::Banestes) {
        // As with the logos, the receipt's empty suffix becomes "1": txtChaveASBACE1, then
        // txtChaveASBACE2 and txtChaveASBACE3.
        const QString nome = QStringLiteral("txtChaveASBACE") + (recibo ? QStringLiteral("1") : s);
        c.texto(nome, QRectF(102, y8 + 0.3, R - 102, 2.8), QStringLiteral("CHAVE ASBACE"), 6, Direita);
    }
    // The registration copy has no guarantor row, so its grid closes at row 7; the other parts add
    // 3.5.
    const double fim = parte == Parte::Registro ? y8 : y8 + 3.5;
    if (parte != Parte::Registro)
        c.horizontal(fim);

    // What closes the part.
    if (parte == Parte::Compensacao) {
        c.rotulo(QRectF(112, fim + 0.4, 78, 2.8), QStringLiteral("Autenticação mecânica - Ficha de Compensação"), 6,
                 Direita);
        // Only the frame is placed here and its picture is still empty. It ends at 82.5 + 14.5 =
        // 97, inside the band's 100, or 100.5 for Caixa.
        c.figura(QStringLiteral("imgCodigoBarras3"), QRectF(0, fim + 1.5, 110, 13));
        // The compensation slip is the last part, so it gets neither the receipt's texts nor a
        // cutting line.
        return;
    }
    c.rotulo(QRectF(R + 0.8, fim + 0.4, WR - 1.6, 2.8), QStringLiteral("Autenticação mecânica"), 6);
    if (recibo) {
        // The sentence about payment by cheque is split over three captions, and only its last
        // words depend on the model.
        const QString ultima = modelo == Modelo::SemRegistro ? QStringLiteral("banco sacado.")
                                                             : QStringLiteral("banco pagador.");
        // The run of blanks leaves room to write the cheque number and is part of the design.
        c.rotulo(QRectF(0.8, fim + 0.4, 120, 2.6),
                 QStringLiteral("Recebimento através do cheque núm.                             do banco"));
        c.rotulo(QRectF(0.8, fim + 3.0, 120, 2.6),
                 QStringLiteral("Esta quitação só terá validade após o pagamento do cheque pelo"));
        c.rotulo(QRectF(0.8, fim + 5.6, 120, 2.6), ultima);
    }
    if (recibo && caixa) {
        // This block runs from 82.5 + 9.2 = 91.7 to 100.7, which is why the Caixa receipt band is
        // 103.2 high: the cutting line then falls below it, at 101.7.
        SlipLayoutItem& sac = c.rotulo(
            QRectF(20, fim + 9.2, 150, 9.0),
            QStringLiteral("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)\n"
                           "Para pessoas com deficiência auditiva ou de fala: 0800 726 2492\n"
                           "Ouvidoria: 0800 725 7474     caixa.gov.br"),
            7, Centro);
        sac.style.wrap = true;
    }
    // Reads the band's height, which must therefore be set before this function is called.
    c.corte(banda.height - 1.5);
}

void construirEntrega(SlipBand& banda, Modelo modelo)
{
    Construtor c(banda);
    const Legendas l = legendas(modelo);
    // The header is shorter than in the other parts: its base line is at 8, with smaller type for
    // name and code.
    cabecalhoBanco(c, modelo, QStringLiteral("Entrega"), QStringLiteral("txtNomeBancoEntrega"),
                   QStringLiteral("txtCodigoBancoEntrega"), 8, 9, 16);
    c.rotulo(QRectF(60, 1.5, 130, 6.5), QStringLiteral("Comprovante de Entrega"), 11, Direita);

    // The left block holds the slip's data; the space to its right is for the reasons for not
    // delivering.
    const double esquerdo = 100;
    c.celula(0, 8, 65, 7, l.beneficiario, QStringLiteral("txtNomeCedenteEntrega"), Esquerda, 7);
    c.celula(65, 8, esquerdo - 65, 7, l.agenciaCodigo, QStringLiteral("txtAgenciaCodigoCedenteEntrega"), Direita, 7);
    // One rule serves the first two rows, which both divide at 65.
    c.vertical(65, 8, 22);
    c.horizontal(15, 0, esquerdo);
    c.celula(0, 15, 65, 7, l.pagador, QStringLiteral("txtSacadoNomeEntrega"), Esquerda, 7);
    c.celula(65, 15, esquerdo - 65, 7, QStringLiteral("Nosso Número"), QStringLiteral("txtNossoNumeroEntrega"),
             Direita, 7);
    c.horizontal(22, 0, esquerdo);
    c.celula(0, 22, 22, 7, QStringLiteral("Vencimento"), QStringLiteral("txtDataVencimentoEntrega"), Centro, 7);
    c.celula(22, 22, 23, 7, QStringLiteral("N. do Documento"), QStringLiteral("txtNumeroDocumentoEntrega"), Centro, 7);
    c.celula(45, 22, 17, 7, QStringLiteral("Espécie Moeda"), QStringLiteral("txtEspecieMoedaEntrega"), Centro, 7);
    c.celula(62, 22, esquerdo - 62, 7, QStringLiteral("Valor do Documento"),
             QStringLiteral("txtValorDocumentoEntrega"), Direita, 7);
    // These are the left edges of the last three boxes above: 22, 22 + 23 = 45 and 45 + 17 = 62.
    for (const double x : {22.0, 45.0, 62.0})
        c.vertical(x, 22, 29);

    // Reasons for not delivering, three by three.
    c.vertical(esquerdo, 8, 29);
    c.rotulo(QRectF(esquerdo + 0.8, 8.2, 88, 2.5),
             QStringLiteral("Motivos de não entrega(para uso da empresa entregadora)"));
    const char* const motivos[3][3] = {
        {"(  ) Mudou-se", "(  ) Ausente", "(  ) Não existe n. indicado"},
        {"(  ) Recusado", "(  ) Não Procurado", "(  ) Falecido"},
        {"(  ) Desconhecido", "(  ) Endereço insuficiente", "(  ) Outros(anotar no verso)"},
    };
    // Columns are 30 apart and rows 5.5, starting at 12 under the heading; the last row ends at 23
    // + 2.6 = 25.6, above the rule at 29.
    for (int linha = 0; linha < 3; ++linha)
        for (int coluna = 0; coluna < 3; ++coluna)
            c.rotulo(QRectF(esquerdo + 0.8 + coluna * 30, 12 + linha * 5.5, 29.5, 2.6),
                     QString::fromUtf8(motivos[linha][coluna]));
    c.horizontal(29);

    // Signatures.
    const struct
    {
        // The boxes follow one another without gaps and must add up to the band's width: 50 + 25 +
        // 60 + 25 + 30 = 190.
        double x, w;
        const char* legenda;
    } assinaturas[] = {{0, 50, "Recebi(emos) o bloqueto"},
                       {50, 25, "Data"},
                       {75, 60, "Assinatura"},
                       {135, 25, "Data"},
                       {160, 30, "Entregador"}};
    for (const auto& a : assinaturas) {
        c.rotulo(QRectF(a.x + 0.8, 29.2, a.w - 1.6, 2.5), QString::fromUtf8(a.legenda));
        // The box at 0 has the band's edge on its left and gets no rule.
        if (a.x > 0)
            c.vertical(a.x, 29, 37);
    }
    c.horizontal(37);

    c.celula(0, 37, 162, 8, QStringLiteral("Local de Pagamento"), QStringLiteral("txtLocalPagamentoEntrega"), Esquerda,
             7, false, QStringLiteral("lblLocalPagamentoEntrega"));
    c.celula(162, 37, Largura - 162, 8, QStringLiteral("Data Processamento"),
             QStringLiteral("txtDataProcessamentoEntrega"), Centro, 7);
    c.vertical(162, 37, 45);
    c.horizontal(45);
    c.corte(banda.height - 1.5);
}

SlipLayout construir(Modelo modelo)
{
    SlipLayout l;
    // The heights come first because the builders place the cutting lines by them. This one puts
    // the line at 48, below the last rule at 45.
    l.QRBandComprovanteEntrega.height = 49.5;
    l.QRSubDetail1.height = modelo == Modelo::Caixa ? 103.2 : (modelo == Modelo::SemRegistro ? 102.7 : 97.1);
    l.QRFichaRegistro.height = 89.7;
    l.bandDetalhe.height = modelo == Modelo::Caixa ? 100.5 : 100.0;
    construirEntrega(l.QRBandComprovanteEntrega, modelo);
    construirFicha(l.QRSubDetail1, modelo, Parte::Recibo);
    construirFicha(l.QRFichaRegistro, modelo, Parte::Registro);
    construirFicha(l.bandDetalhe, modelo, Parte::Compensacao);
    // Must follow the four builders, since items added later would not be in the index.
    l.indexItems();
    return l;
}

} // namespace

QString sufixo(Parte parte)
{
    // The compensation slip leaves the switch and takes the return below it.
    switch (parte) {
    case Parte::Entrega:
        return QStringLiteral("Entrega");
    case Parte::Recibo:
        return QString();
    case Parte::Registro:
        return QStringLiteral("2");
    case Parte::Compensacao:
        break;
    }
    return QStringLiteral("3");
}

QList<Logo> logosGerais(const QString& parte)
{
    // The first column is the part of the control name, written without accents; the second is the
    // bank code that selects the picture. The order is also the stacking order.
    static const char* const bancos[][2] = {
        {"Santander", "033"}, {"ABC", "246"},   {"Original", "212"}, {"HSBC", "399"},      {"Real", "356"},
        {"Sicredi", "748"},   {"Itau", "341"},  {"Voiter", "653"},   {"Daycoval", "707"},  {"Fibra", "224"},
        {"Sicoob", "756"},    {"Pine", "643"},  {"QI", "329"},       {"Industrial", "604"}, {"UY3", "457"},
        {"Finaxis", "094"},
    };
    QList<Logo> logos;
    for (const auto& b : bancos) {
        const QString chave = QString::fromLatin1(b[0]);
        const QString banco = QString::fromLatin1(b[1]);
        QString nome;
        // Tested first because this bank's controls do not carry its name: imgNomeBanco,
        // imgNomeBanco2, imgNomeBanco03 and imgNomeBancoEntrega.
        if (chave == u"HSBC") {
            nome = parte == u"3" ? QStringLiteral("imgNomeBanco03") : QStringLiteral("imgNomeBanco") + parte;
        } else if (parte == u"Entrega") {
            // The delivery receipt has no control for these two banks, which leaves 14 of the 16.
            if (chave == u"Daycoval" || chave == u"Fibra")
                continue;
            nome = QStringLiteral("imgNomeBancoEntrega") + chave;
        } else if (parte.isEmpty()) {
            // Three banks end with "1" in the receipt, as in imgNomeBancoPine1, where the others
            // have no suffix, as in imgNomeBancoItau.
            const bool um = chave == u"Fibra" || chave == u"Pine" || chave == u"Daycoval";
            nome = QStringLiteral("imgNomeBanco") + chave + (um ? QStringLiteral("1") : QString());
        } else if (parte == u"2" && chave == u"Fibra") {
            // The lower-case b belongs to the name; "correcting" it would change what a lookup by
            // name has to ask for.
            nome = QStringLiteral("imgNomebancoFibra2");
        } else {
            nome = QStringLiteral("imgNomeBanco") + chave + parte;
        }
        logos.append({nome, banco});
    }
    return logos;
}

const SlipLayout& layout(Modelo modelo)
{
    // The first call builds all four, whichever model is asked for, and loads the logos too. The
    // application object must exist by then, and DefinirPastaLogosBancos() must be called earlier
    // for its folder to reach these pictures. Initialisation of local statics is thread-safe, and
    // the returned references stay valid until the program ends.
    static const SlipLayout geral = construir(Modelo::Geral);
    static const SlipLayout caixa = construir(Modelo::Caixa);
    static const SlipLayout banestes = construir(Modelo::Banestes);
    static const SlipLayout semRegistro = construir(Modelo::SemRegistro);
    switch (modelo) {
    case Modelo::Geral:
        return geral;
    case Modelo::Caixa:
        return caixa;
    case Modelo::Banestes:
        return banestes;
    case Modelo::SemRegistro:
        break;
    }
    return semRegistro;
}

} // namespace slip::desenho
