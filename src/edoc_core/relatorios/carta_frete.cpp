/*
 * Draws freight letters at fixed millimetre positions and decides how letters already printed may
 * be printed again. `documentoCartasFrete` makes one page per letter, gets its three notices and
 * calls `desenharVia` once per copy. Each copy works out its title and header from the letter's
 * own row, then fills a left column with parties and cargo and a right one with amounts. Both
 * columns are `Coluna` objects, whose vertical position moves down as lines are written.
 * `decidirReimpressao` draws nothing: it turns the user's standing and answer into flags for the
 * caller.
 */
#include "edoc_core/relatorios/carta_frete.h"

#include "platform/report/document.h"

#include <QDate>
#include <QLocale>

namespace {

// A column missing from the row gives empty text, not an error, so a misspelt name shows only as a
// blank on paper.
QString coluna(const QVariantMap& linha, const char* nome)
{
    return linha.value(QString::fromLatin1(nome)).toString().trimmed();
}

// A null or missing amount converts to 0 and prints as "0,00"; callers that want a blank must test
// for null themselves. 1234.5 prints as "1.234,50".
QString valor(const QVariantMap& linha, const char* nome)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(linha.value(QString::fromLatin1(nome)).toDouble(), 'f', 2);
}

QString data(const QVariantMap& linha, const char* nome)
{
    const QVariant v = linha.value(QString::fromLatin1(nome));
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// "a - b - c" of the parts that are filled.
QString juntar(const QStringList& partes, const QString& separador = QStringLiteral(" - "))
{
    // "Rua A", "" and "12" give "Rua A - 12": a blank part leaves no stray separator, and all
    // blank gives empty text.
    QStringList cheias;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty())
            cheias << p.trimmed();
    return cheias.join(separador);
}

// With only one of the two filled, the slash is left out.
QString cidadeUf(const QVariantMap& l, const char* cidade, const char* uf)
{
    return juntar({coluna(l, cidade), coluna(l, uf)}, QStringLiteral("/"));
}

// Height of one text line in mm. The left column has at most 17 lines (12 fixed, 4 vehicles, 1 for
// who issued it), 56.1 mm in all. Starting 17 mm down, it ends at 73.1 mm, inside the 91 mm frame
// of an A4 copy; a larger value or more lines eat into that margin.
constexpr double kLinha = 3.3;

// Lines of a copy drawn one under the other from `y`, each a caption and its value.
class Coluna
{
public:
    Coluna(report::Page& pagina, double x, double largura, double y) : m_pagina(pagina), m_x(x), m_largura(largura), m_y(y)
    {
        // The size is set before the style is copied, so captions and values share it and differ
        // only in weight.
        m_estilo.pointSize = 7;
        m_rotulo = m_estilo;
        m_rotulo.bold = true;
    }

    // `rotulo` empty or hidden (`mostrarRotulo` false): the value alone, where the caption was.
    void campo(const QString& rotulo, const QString& texto, bool mostrarRotulo = true, double x = -1, double largura = -1)
    {
        // A negative `x` or `largura` means the column's own left edge or all the room left in it:
        // in a column at 12 that is 114 wide, `x` 52 leaves 114 - (52 - 12) = 74. The method does
        // not move down, so several fields can share a line until `proxima` is called.
        const double inicio = x < 0 ? m_x : x;
        const double espaco = largura < 0 ? m_largura - (inicio - m_x) : largura;
        double deslocamento = 0;
        if (!rotulo.isEmpty()) {
            // Measured even when the caption is hidden, so the value stays in the same place
            // either way.
            deslocamento = report::textWidth(rotulo + QLatin1Char(' '), m_rotulo);
            if (mostrarRotulo)
                m_pagina.addText(QRectF(inicio, m_y, deslocamento, kLinha), rotulo, m_rotulo);
        }
        // A long value (an address, a phone with its city) is set smaller rather than cut off.
        const double disponivel = espaco - deslocamento;
        // Shrinking works on a copy, so the next field starts again at 7 points. It goes down in
        // half points and stops at 5, where the text is drawn even if it is still too wide.
        report::TextStyle estilo = m_estilo;
        while (estilo.pointSize > 5 && report::textWidth(texto, estilo) > disponivel)
            estilo.pointSize -= 0.5;
        m_pagina.addText(QRectF(inicio + deslocamento, m_y, disponivel, kLinha), texto, estilo);
    }
    // A caption on the left and an amount on the right of the column.
    void valor(const QString& rotulo, const QString& texto, bool mostrarRotulo = true, bool destaque = false)
    {
        // Unlike `campo`, this takes a whole line and moves down by itself. The amount has the
        // last 22 mm, right-aligned so that the figures line up, and it is drawn even when the
        // caption is hidden.
        report::TextStyle rotuloEstilo = m_estilo;
        rotuloEstilo.bold = destaque;
        if (mostrarRotulo)
            m_pagina.addText(QRectF(m_x, m_y, m_largura - 22, kLinha), rotulo, rotuloEstilo);
        report::TextStyle valorEstilo = rotuloEstilo;
        valorEstilo.alignment = Qt::AlignRight | Qt::AlignVCenter;
        m_pagina.addText(QRectF(m_x + m_largura - 22, m_y, 22, kLinha), texto, valorEstilo);
        proxima();
    }
    void proxima(double linhas = 1) { m_y += kLinha * linhas; }
    double y() const { return m_y; }

private:
    report::Page& m_pagina;
    double m_x;
    double m_largura;
    double m_y;
    report::TextStyle m_estilo;
    report::TextStyle m_rotulo;
};

// The emitter's header: logo, name, CNPJ, state registration, address and CEP, each with its caption.
void desenharEmitente(report::Page& pagina, const CartaFreteImpressao& carta, double y)
{
    const QVariantMap& l = carta.linha;
    if (!carta.logotipo.isNull())
        pagina.addImage(QRectF(12, y, 16, 12), carta.logotipo);
    report::TextStyle nome;
    nome.pointSize = 10;
    nome.bold = true;
    pagina.addText(QRectF(30, y, 98, 5), coluna(l, "EMITENTE_NOME"), nome);
    // Two lines below the name, ending at `y` + 5 + 6.6 = 11.6 mm. The caller passes `y` 2 mm
    // below the copy's top and rules a line at 16 mm, so a third line would cross it.
    Coluna emitente(pagina, 30, 98, y + 5);
    emitente.campo(QStringLiteral("CNPJ"), coluna(l, "EMITENTE_CNPJ"), true, 30, 45);
    emitente.campo(QStringLiteral("Inscr. Estadual"), coluna(l, "EMITENTE_IE"), true, 76, 52);
    emitente.proxima();
    emitente.campo(QStringLiteral("Endereço"), juntar({coluna(l, "EMITENTE_LOGRADOURO"), coluna(l, "EMITENTE_NUMERO")}),
                   true, 30, 60);
    emitente.campo(QStringLiteral("CEP"), juntar({coluna(l, "EMITENTE_CEP"), cidadeUf(l, "EMITENTE_CIDADE", "EMITENTE_UF")}),
                   true, 91, 37);
}

// One copy of the letter, `alturaMm` high from `topoMm`.
void desenharVia(report::Page& pagina, const CartaFreteImpressao& carta, const QStringList& aviso, double topoMm,
                 double alturaMm, bool semValor)
{
    const QVariantMap& l = carta.linha;
    const bool ciot = temRegistroCiot(l);
    // Worked out from this letter alone, so no letter's header choice carries over to the next
    // one.
    const CabecalhoCartaFrete cabecalho = ajustarCabecalhoCartaFrete(carta);
    const double direita = pagina.size().width() - 10;
    // The frame is 4 mm shorter than the copy, which leaves the gap to the copy below.
    pagina.addBox(QRectF(10, topoMm, direita - 10, alturaMm - 4), QColor(), Qt::black);
    const double y = topoMm + 2;
    if (cabecalho.emitente)
        desenharEmitente(pagina, carta, y);

    report::TextStyle titulo;
    titulo.pointSize = 12;
    titulo.bold = true;
    titulo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    if (cabecalho.titulo)
        pagina.addText(QRectF(130, y, direita - 132, 5),
                       ciot ? QStringLiteral("CONTRATO DE TRANSPORTES") : QStringLiteral("CARTA FRETE"), titulo);
    report::TextStyle normal;
    normal.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Needs both conditions: a letter without a registration never shows this line, even when its
    // header is kept whole.
    if (ciot && cabecalho.rodoviario)
        pagina.addText(QRectF(130, y + 5, direita - 132, 4), QStringLiteral("RODOVIÁRIO DE BENS"), normal);
    // Number and issue date do not depend on the header choice, so the letter can be identified
    // even with its header removed.
    pagina.addText(QRectF(130, y + 9, direita - 132, 4),
                   QStringLiteral("Nº %1   Emissão %2").arg(coluna(l, "NUMERO_CARTA_FRETE"), data(l, "DATA_EMISSAO")), normal);
    pagina.addLine(QPointF(10, topoMm + 16), QPointF(direita, topoMm + 16));

    // The parties and the cargo on the left.
    Coluna partes(pagina, 12, 114, topoMm + 17);
    partes.campo(QStringLiteral("CONTRATADO:"), coluna(l, "SUBCONTRATADO_NOME"));
    partes.proxima();
    partes.campo(QStringLiteral("CPF/CNPJ:"), coluna(l, "SUBCONTRATADO_CPF_CNPJ"), true, 12, 50);
    partes.campo(QStringLiteral("RG/IE:"), coluna(l, "SUBCONTRATADO_RG_IE"), true, 62, 34);
    partes.campo(QStringLiteral("Fone:"), coluna(l, "SUBCONTRATADO_FONE"), true, 94, 32);
    partes.proxima();
    partes.campo(QStringLiteral("Endereço:"),
                 juntar({coluna(l, "SUBCONTRATADO_ENDERECO"), cidadeUf(l, "SUBCONTRATADO_CIDADE", "SUBCONTRATADO_UF")}));
    partes.proxima();
    // Only the caption goes with the emitter's header; the driver's name is still printed.
    partes.campo(QStringLiteral("MOTORISTA"), coluna(l, "MOTORISTA_NOME"), cabecalho.emitente);
    partes.proxima();
    partes.campo(QStringLiteral("CPF:"), coluna(l, "MOTORISTA_CPF"), true, 12, 40);
    partes.campo(QStringLiteral("RG:"), coluna(l, "MOTORISTA_RG"), true, 52, 34);
    partes.campo(QStringLiteral("PIS:"), coluna(l, "MOTORISTA_PIS"), true, 86, 40);
    partes.proxima();
    partes.campo(QStringLiteral("CNH:"), coluna(l, "MOTORISTA_CNH"), true, 12, 40);
    partes.campo(QStringLiteral("Validade:"), data(l, "MOTORISTA_VALIDADE_CNH"), true, 52, 28);
    // The phone carries the driver's city: the room the date does not need goes to it.
    partes.campo(QStringLiteral("Fone:"), juntar({coluna(l, "MOTORISTA_FONE"), cidadeUf(l, "MOTORISTA_CIDADE", "MOTORISTA_UF")}),
                 true, 80, 46);
    partes.proxima();
    partes.campo(QStringLiteral("TOMADOR:"), juntar({coluna(l, "TOMADOR_NOME"), coluna(l, "TOMADOR_CNPJ")}));
    partes.proxima();
    partes.campo(QStringLiteral("Endereço:"), juntar({coluna(l, "TOMADOR_LOGRADOURO"), coluna(l, "TOMADOR_NUMERO"),
                                                      coluna(l, "TOMADOR_CEP"),
                                                      cidadeUf(l, "TOMADOR_CIDADE", "TOMADOR_UF")}));
    partes.proxima();
    partes.campo(QStringLiteral("EXPEDIDOR:"), coluna(l, "EXPEDIDOR"));
    partes.proxima();
    partes.campo(QStringLiteral("RECEBEDOR:"), coluna(l, "RECEBEDOR"));
    partes.proxima();
    partes.campo(QStringLiteral("CT-e:"), QStringLiteral("%1 série %2").arg(coluna(l, "NUMERO_DOCUMENTO"), coluna(l, "SERIE")),
                 true, 12, 40);
    partes.campo(QStringLiteral("Notas:"), coluna(l, "NOTA_FISCAL"), true, 52, 74);
    partes.proxima();
    partes.campo(QStringLiteral("Produto:"), coluna(l, "PRODUTO_PREDOMINANTE"), true, 12, 52);
    partes.campo(QStringLiteral("Qtde:"), coluna(l, "QUANTIDADE"), true, 64, 30);
    partes.campo(QStringLiteral("Valor carga:"), valor(l, "VALOR_TOTAL_CARGA"), true, 94, 32);
    partes.proxima();
    // The trip's vehicles, a line each; a vehicle that is not on the trip takes no line.
    for (int i = 1; i <= 4; ++i) {
        // The column names are built from the number, for example PLACA_VEICULO2 and
        // VEICULO2_MARCA. The byte arrays must outlive the `constData` pointers taken from them:
        // these two are locals, and the temporaries below last until the `campo` call ends.
        const QByteArray placa = "PLACA_VEICULO" + QByteArray::number(i);
        const QByteArray prefixo = "VEICULO" + QByteArray::number(i);
        // The number is kept when one is skipped: plates in 1 and 3 print as "Veículo 1:" and
        // "Veículo 3:".
        if (coluna(l, placa.constData()).isEmpty())
            continue;
        partes.campo(QStringLiteral("Veículo %1:").arg(i),
                     juntar({coluna(l, placa.constData()), coluna(l, (prefixo + "_MARCA").constData()),
                             cidadeUf(l, (prefixo + "_CIDADE").constData(), (prefixo + "_UF").constData())}));
        partes.proxima();
    }
    partes.campo(QStringLiteral("Emitido por:"), coluna(l, "FUNCINARIO"));

    // The notice and the amounts on the right.
    report::TextStyle estiloAviso;
    estiloAviso.bold = true;
    estiloAviso.pointSize = 6.5;
    estiloAviso.wrap = true;
    estiloAviso.alignment = Qt::AlignHCenter | Qt::AlignTop;
    // Takes 17 to 28 mm below the copy's top, just above the amounts at 29 mm, so a longer notice
    // needs the amounts moved down.
    pagina.addText(QRectF(128, topoMm + 17, direita - 130, 11), aviso.join(QLatin1Char('\n')), estiloAviso);
    Coluna valores(pagina, 128, direita - 130, topoMm + 29);
    valores.valor(QStringLiteral("Valor combinado"), valor(l, "VALOR_COMBINADO"));
    valores.valor(QStringLiteral("Total subcontratação"), valor(l, "TOTAL_SUBCONTRATACAO"));
    // As with the driver, hiding the header removes the caption but not the amount.
    valores.valor(QStringLiteral("ADIANTAMENTO DE FRETE"), valor(l, "SUBCONTRATADO_ADIANTAMENTO"), cabecalho.emitente);
    valores.valor(QStringLiteral("Pedágio"), valor(l, "VALOR_PEDAGIO"));
    valores.valor(QStringLiteral("Seguro"), valor(l, "VALOR_SEGURO"));
    valores.valor(QStringLiteral("INSS"), valor(l, "VALOR_INSS"));
    valores.valor(QStringLiteral("SEST/SENAT"), valor(l, "VALOR_SISTSENAT"));
    valores.valor(QStringLiteral("IRRF"), valor(l, "VALOR_IRRF"));
    valores.valor(QStringLiteral("Outros descontos"), valor(l, "OUTROS_DESCONTOS"));
    valores.valor(QStringLiteral("SALDO A RECEBER"), valor(l, "SALDO_RECEBER"), true, true);
    // Tested for null first because `valor` would print a missing percentage as "0,00%". A filled
    // 0.5 gives "0,50%" followed by the type.
    const QString tolerancia = l.value(QStringLiteral("PERCENTUAL_TOLERANCIA")).isNull()
                                   ? QString()
                                   : juntar({valor(l, "PERCENTUAL_TOLERANCIA") + QLatin1Char('%'), coluna(l, "TIPO_TOLERANCIA")},
                                            QStringLiteral(" "));
    // A quantity not yet known stays blank, while a delivered quantity of zero prints as "0,000".
    valores.valor(QStringLiteral("Qtde entregue"),
                  l.value(QStringLiteral("QUANTIDADE_ENTREGUE")).isNull()
                      ? QString()
                      : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(l.value(QStringLiteral("QUANTIDADE_ENTREGUE")).toDouble(), 'f', 3));
    valores.valor(QStringLiteral("Tolerância"), tolerancia);

    // Counted from the copy's bottom, 5 mm above the frame's lower edge, so the signature line
    // does not move with the number of lines above.
    const double base = topoMm + alturaMm - 9;
    pagina.addLine(QPointF(128, base), QPointF(direita - 2, base), 0.2);
    report::TextStyle assinatura;
    assinatura.pointSize = 6;
    assinatura.alignment = Qt::AlignHCenter | Qt::AlignTop;
    pagina.addText(QRectF(128, base + 0.5, direita - 130, 3), QStringLiteral("Assinatura do contratado"), assinatura);

    // Added after everything else in the copy and sized to the whole frame.
    if (semValor) {
        report::TextStyle faixa;
        faixa.pointSize = 60;
        faixa.bold = true;
        faixa.alignment = Qt::AlignCenter;
        faixa.color = QColor(160, 160, 160);
        pagina.addText(QRectF(10, topoMm, direita - 10, alturaMm - 4), QStringLiteral("Sem Valor"), faixa);
    }
}

} // namespace

bool temRegistroCiot(const QVariantMap& linha)
{
    // Read without `coluna`, whose trimming would turn a registration of blanks into none.
    return !linha.value(QStringLiteral("REGISTRO_CIOT")).toString().isEmpty();
}

CabecalhoCartaFrete ajustarCabecalhoCartaFrete(const CartaFreteImpressao& carta)
{
    // The empty braces keep the struct's defaults, which show everything.
    if (!carta.retirarCabecalho)
        return {};
    const bool ciot = temRegistroCiot(carta.linha);
    // Filled in field order: emitter, title, road transport line. The title is off in both cases;
    // the other two follow the registration.
    return {ciot, false, ciot};
}

std::vector<QStringList> avisosCartaFrete(const QString& registroCiot)
{
    const QString atencao = QStringLiteral("A T E N Ç Ã O");
    // Tests the untrimmed text, in line with `temRegistroCiot`, so the notice and the title agree.
    // Both results must hold three entries, because the caller indexes them by copy number.
    if (!registroCiot.isEmpty()) {
        const QStringList aviso{atencao, QStringLiteral("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS"),
                                QStringLiteral("REGISTRO NO CIOT: ") + registroCiot};
        return {aviso, aviso, aviso};
    }
    return {{atencao, QStringLiteral("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"), QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")},
            {atencao, QStringLiteral("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,"),
             QStringLiteral("PLACA E DADOS DO MOTORISTA")},
            {atencao, QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")}};
}

report::Document documentoCartasFrete(const std::vector<CartaFreteImpressao>& cartas, bool semValor)
{
    // Zero margins, so the fixed positions above count from the edge of the sheet.
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = QStringLiteral("Carta Frete");
    for (const CartaFreteImpressao& carta : cartas) {
        report::Page& pagina = documento.addPage();
        const std::vector<QStringList> avisos =
            avisosCartaFrete(carta.linha.value(QStringLiteral("REGISTRO_CIOT")).toString());
        // On A4, (297 - 12) / 3 = 95 mm: the copies start at 6, 101 and 196 mm, and the last ends
        // 6 mm above the bottom edge.
        const double altura = (pagina.size().height() - 12) / 3;
        for (int via = 0; via < 3; ++via)
            desenharVia(pagina, carta, avisos[size_t(via)], 6 + via * altura, altura, semValor);
    }
    return documento;
}

DecisaoReimpressao decidirReimpressao(bool usuarioListado, const QStringList& numerosCartas,
                                      const std::function<RespostaReimpressao(const QString& texto)>& perguntar)
{
    // The values are print, striped, record. `perguntar` is not called on this path.
    if (!usuarioListado)
        return {true, true, false};
    const RespostaReimpressao resposta = perguntar(QStringLiteral("Carta Frete  Nº [%1] já impressa.\nDeseja reimprimir?")
                                                       .arg(numerosCartas.join(QStringLiteral(", "))));
    if (!resposta.sim)
        return {false, true, false};
    // Draft and recording exclude each other: a striped copy leaves no print row, an unstriped
    // reprint does.
    return {true, resposta.rascunho, !resposta.rascunho};
}
