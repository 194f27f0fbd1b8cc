/*
 * Builds the printable conference copies of notes and CT-e in two separate stages. The lerXxx
 * functions run the SQL for a key list and copy each row into a map keyed by upper-case column
 * name; the relatorioXxx functions then draw one page per record from those maps, without touching
 * the database except for what loading the logo needs. The drawing helpers pass a height y down
 * the page, each block starting where the previous one ended, and rows that do not fit are dropped
 * instead of continued on another page. Column aliases in the SQL must match the names the drawing
 * code looks up.
 */
#include "edoc_core/relatorios/relatorios_conferencia.h"

#include "edoc_core/relatorios/relatorio_logotipo.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"

#include <QDate>
#include <QLocale>

namespace {

// A column that is absent or null gives an empty string, so a misspelt name shows as a blank on
// the page and not as an error.
QString textoColuna(const QVariantMap& linha, const char* nome)
{
    return linha.value(QString::fromLatin1(nome)).toString().trimmed();
}

// A null or absent column becomes 0 here and prints as "0,00"; valorDacteConferencia is the
// variant that leaves it blank. With three decimals, 1234.5 prints as "1.234,500".
QString valorColuna(const QVariantMap& linha, const char* nome, int decimais = 2)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(linha.value(QString::fromLatin1(nome)).toDouble(), 'f', decimais);
}

// A null date converts to an invalid QDate, whose text is empty, so the caption before it stays
// with nothing after it.
QString dataColuna(const QVariantMap& linha, const char* nome)
{
    return linha.value(QString::fromLatin1(nome)).toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Names are upper-cased so the literal keys used by the drawing code match however the driver
// reports them. If two columns share a name, the later one replaces the earlier in the map.
QVariantMap linhaConferencia(const db::DataSet& dados)
{
    QVariantMap linha;
    for (int i = 0; i < dados.fieldCount(); ++i)
        linha.insert(dados.fields(i).fieldName().toUpper(), dados.fields(i).value());
    return linha;
}

// Opens the query with the parameters already set and copies every row, so the result outlives the
// query. The query is left open at its end; a caller that reuses it must close it before binding
// new values.
std::vector<QVariantMap> linhasConferencia(db::Query& consulta)
{
    std::vector<QVariantMap> linhas;
    consulta.open();
    for (consulta.first(); !consulta.eof(); consulta.next())
        linhas.push_back(linhaConferencia(consulta));
    return linhas;
}

// The stamp at the top right of a copy: three lines, the middle one blank on a cancelled copy.
void desenharCarimbo(report::Page& pagina, const RotulosConferencia& rotulos)
{
    report::TextStyle carimbo;
    carimbo.bold = true;
    carimbo.pointSize = 14;
    carimbo.alignment = Qt::AlignCenter;
    carimbo.color = QColor(150, 0, 0);
    // On a page 210 wide the box runs from 150 to 200, which keeps the same margin of 10 as the
    // rest of the copy.
    const double x = pagina.size().width() - 60;
    pagina.addBox(QRectF(x, 8, 50, 22), QColor(), QColor(150, 0, 0));
    pagina.addText(QRectF(x, 9, 50, 6.5), rotulos.documento, carimbo);
    pagina.addText(QRectF(x, 15.5, 50, 6.5), rotulos.para, carimbo);
    pagina.addText(QRectF(x, 22, 50, 6.5), rotulos.conferencia, carimbo);
}

// One column of the item table in desenharNota: its caption, left edge and width in page units.
struct Colunas
{
    QString titulo;
    double x;
    double largura;
    // Horizontal part only; the drawing loops add the vertical centring.
    Qt::Alignment alinhamento;
};

// Draws a whole note on one page from top to bottom: header and stamp at fixed heights, then
// recipient, access key, instalments, items and total, each placed by the running y. Only the
// recipient block is drawn at a fixed height below the header; a missing key or an empty
// instalment list takes no room and the items move up.
void desenharNota(report::Page& pagina, const NotaConferencia& nota, bool nfse, const QImage& logotipo)
{
    const QVariantMap& n = nota.nota;
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 12;
    report::TextStyle normal;
    report::TextStyle negrito;
    negrito.bold = true;
    // The document has no margins of its own, so 10 is kept free on each side here: a width of 210
    // gives 190, from 10 to 200.
    const double largura = pagina.size().width() - 20;

    // The invoice's copy carries the company's logo beside its header (`ppImage5`).
    const double x = logotipo.isNull() ? 10 : 40;
    if (!logotipo.isNull())
        pagina.addImage(QRectF(10, 8, 28, 17), logotipo);
    pagina.addText(QRectF(x, 8, 120, 7), nfse ? QStringLiteral("NFS-e") : QStringLiteral("DANFE"), titulo);
    pagina.addText(QRectF(x, 15, 120, 5), textoColuna(n, "RAZAO_SOCIAL_EMITENTE"), negrito);
    pagina.addText(QRectF(x, 20, 120, 5),
                   QStringLiteral("Nº %1   Série %2   Emissão %3")
                       .arg(textoColuna(n, "NUMERO_DOCUMENTO"), textoColuna(n, "SERIE"), dataColuna(n, "DATA_EMISSAO")),
                   normal);
    desenharCarimbo(pagina, rotulosConferencia(nota.cancelada));

    double y = 36;
    pagina.addText(QRectF(10, y, largura, 5), QStringLiteral("DESTINATÁRIO / TOMADOR"), negrito);
    y += 5;
    pagina.addText(QRectF(10, y, largura, 5),
                   QStringLiteral("%1   %2").arg(textoColuna(n, "NOME_DEST"), textoColuna(n, "MUNICIPIO_DEST")), normal);
    y += 5;
    const QString chave = textoColuna(n, "CHAVE_ACESSO");
    if (!chave.isEmpty()) {
        pagina.addText(QRectF(10, y, largura, 5), QStringLiteral("Chave de acesso %1").arg(chave), normal);
        y += 5;
    }
    y += 3;
    // The instalments, four to a line: number, due date and value.
    if (!nota.faturas.empty()) {
        pagina.addText(QRectF(10, y, largura, 5), QStringLiteral("FATURA / DUPLICATAS"), negrito);
        y += 5;
        const double larguraFatura = largura / 4;
        for (size_t i = 0; i < nota.faturas.size(); ++i) {
            const QVariantMap& fatura = nota.faturas[i];
            // Steps down before the first instalment of each new line, not after the fourth, so
            // exactly four instalments leave no blank line. With a width of 190, index 5 falls on
            // the second line at 10 + 1 * 47.5 = 57.5.
            if (i > 0 && i % 4 == 0)
                y += 4.5;
            pagina.addText(QRectF(10 + double(i % 4) * larguraFatura, y, larguraFatura - 2, 4.5),
                           QStringLiteral("%1  %2  %3")
                               .arg(textoColuna(fatura, "NUMERO_FATURA"), dataColuna(fatura, "VENCIMENTO"),
                                    valorColuna(fatura, "VALOR")),
                           normal);
        }
        // The loop never steps past its last line, so this covers that line's 4.5 plus a gap of 3.
        y += 7.5;
    }

    // The order must follow that of the values built for each item below, since the two are
    // matched by index. Columns are 1 apart, and the last one takes what is left: with a width of
    // 190 it is 26 wide and ends at 200.
    const std::vector<Colunas> colunas{
        {QStringLiteral("Código"), 10, 25, Qt::AlignLeft},
        {QStringLiteral("Descrição"), 36, 80, Qt::AlignLeft},
        {QStringLiteral("Un"), 117, 10, Qt::AlignLeft},
        {QStringLiteral("Quantidade"), 128, 22, Qt::AlignRight},
        {QStringLiteral("Unitário"), 151, 22, Qt::AlignRight},
        {QStringLiteral("Total"), 174, largura - 164, Qt::AlignRight},
    };
    for (const Colunas& c : colunas) {
        report::TextStyle estilo = negrito;
        estilo.alignment = c.alinhamento | Qt::AlignVCenter;
        pagina.addText(QRectF(c.x, y, c.largura, 5), c.titulo, estilo);
    }
    y += 5;
    pagina.addLine(QPointF(10, y), QPointF(10 + largura, y));
    y += 1;
    for (const QVariantMap& item : nota.itens) {
        // Exactly one text per entry of the column table, in the same order. A column added to
        // only one of the two would shift the cells or read past the end of this list.
        const QStringList valores{textoColuna(item, "CODIGO_PRODUTO"), textoColuna(item, "DESCRICAO"),
                                  textoColuna(item, "UNIDADE"), valorColuna(item, "QUANTIDADE", 3),
                                  valorColuna(item, "VALOR_UNITARIO"), valorColuna(item, "VALOR_TOTAL")};
        for (size_t i = 0; i < colunas.size(); ++i) {
            report::TextStyle estilo = normal;
            estilo.alignment = colunas[i].alinhamento | Qt::AlignVCenter;
            pagina.addText(QRectF(colunas[i].x, y, colunas[i].largura, 4.5), valores[int(i)], estilo);
        }
        y += 4.5;
        // Tested after the row is drawn, so the first item prints in any case. On a page 297 high
        // the limit is 272: a row starting there ends at 276.5, and the total below it ends at
        // 284.5, still on the page.
        if (y > pagina.size().height() - 25)
            break; // a conference copy shows what fits on its one page
    }
    y += 2;
    pagina.addLine(QPointF(10, y), QPointF(10 + largura, y));
    report::TextStyle total = negrito;
    total.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The total comes from the note's own row and is not summed from the lines above, so items
    // dropped for lack of room do not change it.
    pagina.addText(QRectF(10, y + 1, largura, 5), QStringLiteral("Valor total %1").arg(valorColuna(n, "VALOR_TOTAL")),
                   total);
}

// A titled list of the copy (`ppDetailBand4`'s carriers, the header's services): titles, then
// one line per row; false once the page is full.
struct ColunaLista
{
    // Key into the row map, so it must be in upper case, as linhaConferencia stores it.
    const char* campo;
    QString titulo;
    double x;
    double largura;
    // True for a number: right-aligned and formatted by valorColuna with two decimals. False for
    // plain text, left-aligned.
    bool valor;
};

// Returns the height at which the next block can start, 3 below the last row drawn. The title and
// captions are drawn even when there are no rows, so an empty list still takes its heading's room.
double desenharLista(report::Page& pagina, double y, const QString& titulo, const std::vector<ColunaLista>& colunas,
                     const std::vector<QVariantMap>& linhas)
{
    report::TextStyle normal;
    report::TextStyle negrito;
    negrito.bold = true;
    const double largura = pagina.size().width() - 20;
    pagina.addText(QRectF(10, y, largura, 5), titulo, negrito);
    y += 5;
    for (const ColunaLista& c : colunas) {
        report::TextStyle estilo = negrito;
        estilo.alignment = (c.valor ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        pagina.addText(QRectF(c.x, y, c.largura, 4.5), c.titulo, estilo);
    }
    y += 4.5;
    pagina.addLine(QPointF(10, y), QPointF(10 + largura, y));
    y += 0.5;
    for (const QVariantMap& linha : linhas) {
        // Tested before the row is drawn, unlike the item table of a note. On a page 297 high a
        // row may start at 282 at the latest and so ends by 286.5.
        if (y > pagina.size().height() - 15)
            break; // a conference copy shows what fits on its one page
        for (const ColunaLista& c : colunas) {
            report::TextStyle estilo = normal;
            estilo.alignment = (c.valor ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            pagina.addText(QRectF(c.x, y, c.largura, 4.5),
                           c.valor ? valorColuna(linha, c.campo) : textoColuna(linha, c.campo), estilo);
        }
        y += 4.5;
    }
    return y + 3;
}

// Draws one CT-e on one page: header, parties, amounts, services, originating documents and
// carriers. `copia` is only printed, as the number after "1/"; `manual` only changes the heading.
void desenharCTe(report::Page& pagina, const CTeConferencia& cte, bool manual, int copia, const QImage& logotipo)
{
    const QVariantMap& c = cte.cte;
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 12;
    report::TextStyle normal;
    report::TextStyle negrito;
    negrito.bold = true;
    report::TextStyle direita = normal;
    direita.alignment = Qt::AlignRight | Qt::AlignVCenter;
    const double largura = pagina.size().width() - 20;

    // `ppImageDacte`: the company logo beside the header.
    const double x = logotipo.isNull() ? 10 : 40;
    if (!logotipo.isNull())
        pagina.addImage(QRectF(10, 8, 28, 17), logotipo);
    pagina.addText(QRectF(x, 8, 130, 7),
                   manual ? QStringLiteral("DACTE - CT-e digitado") : QStringLiteral("DACTE - Documento para Conferência"),
                   titulo);
    // `ppLabelPagina`: the copy counter of the header.
    pagina.addText(QRectF(10 + largura - 40, 8, 40, 7), QStringLiteral("1/%1").arg(copia), direita);
    // The width shrinks as x grows, so the text ends at the same right edge with or without the
    // logo: 40 + 160 or 10 + 190, both 200.
    pagina.addText(QRectF(x, 15, largura - x + 10, 5), textoColuna(c, "EMITENTE_RAZAO_SOCIAL"), negrito);
    pagina.addText(QRectF(x, 20, largura - x + 10, 5),
                   QStringLiteral("Nº %1   Série %2   Emissão %3")
                       .arg(textoColuna(c, "NUMERO_DOCUMENTO"), textoColuna(c, "SERIE"), dataColuna(c, "DATA_EMISSAO")),
                   normal);
    double y = 30;
    const QList<QPair<QString, QString>> partes{
        {QStringLiteral("Remetente"), textoColuna(c, "REMETENTE_RAZAO_SOCIAL")},
        {QStringLiteral("Destinatário"), textoColuna(c, "DESTINATARIO_RAZAO_SOCIAL")},
        {QStringLiteral("Tomador"), textoColuna(c, "TOMADOR_RAZAO_SOCIAL")},
    };
    // A party without a name keeps its line, so the amounts below stay at the same height on every
    // copy.
    for (const auto& [papel, nome] : partes) {
        pagina.addText(QRectF(10, y, 30, 5), papel, negrito);
        pagina.addText(QRectF(40, y, largura - 30, 5), nome, normal);
        y += 5;
    }
    y += 2;
    // The amounts of the CT-e, each under its caption.
    const QList<QPair<QString, QString>> valores{
        {QStringLiteral("Valor total da carga"), QStringLiteral("VALOR_TOTAL_CARGA")},
        {QStringLiteral("Valor total do serviço"), QStringLiteral("VALOR_PREST_SERVICO_TOTAL")},
        {QStringLiteral("Valor a receber"), QStringLiteral("VALOR_PRESTACAO_SERV_RECEBER")},
        {QStringLiteral("Valor doc. substituído"), QStringLiteral("CTESUB_VALOR_DOCUMENTO")},
        {QStringLiteral("Base de cálculo ICMS"), QStringLiteral("ICMS_BASE_CALCULO")},
        {QStringLiteral("Alíquota ICMS"), QStringLiteral("ICMS_ALIQUOTA")},
        {QStringLiteral("Redução BC"), QStringLiteral("ICMS_ALIQUOTA_REDUCAO")},
        {QStringLiteral("Valor ICMS"), QStringLiteral("ICMS_VALOR")},
    };
    const double larguraValor = largura / 4;
    // Fills the boxes row by row, four across. With a width of 190, index 5 (the ICMS rate) is in
    // column 1 of row 1: x = 10 + 47.5 = 57.5, and 10 below the first row.
    for (int i = 0; i < valores.size(); ++i) {
        const double xv = 10 + (i % 4) * larguraValor;
        const double yv = y + (i / 4) * 10;
        pagina.addBox(QRectF(xv, yv, larguraValor, 10), QColor(), Qt::black);
        // In each pair the first text is the caption and the second the column name. A null amount
        // leaves its box empty instead of showing "0,00".
        pagina.addText(QRectF(xv + 1, yv + 0.5, larguraValor - 2, 4), valores[i].first, normal);
        pagina.addText(QRectF(xv + 1, yv + 4.5, larguraValor - 2, 5), valorDacteConferencia(c, valores[i].second),
                       direita);
    }
    // Two rows of boxes 10 high and a gap of 4. The step is fixed, so a ninth amount would need a
    // larger one to keep its row clear of the services.
    y += 24;
    y = desenharLista(pagina, y, QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"),
                      {{"DESCRICAO", QStringLiteral("Serviço"), 10, 120, false},
                       {"VALOR", QStringLiteral("Valor"), 130, largura - 120, true}},
                      cte.servicos);
    pagina.addText(QRectF(10, y, largura, 5), QStringLiteral("DOCUMENTOS ORIGINÁRIOS"), negrito);
    y += 5;
    for (const QVariantMap& documento : cte.documentos) {
        // A document without a key shows its description and issuer instead (`ppDetailBand6`).
        const QString chave = textoColuna(documento, "NFE_CHAVE_ACESSO");
        const QString texto = chave.isEmpty() ? QStringLiteral("%1   %2").arg(textoColuna(documento, "DOCUMENTO_DESCRICAO"),
                                                                           textoColuna(documento, "CPF_CNPJ_EMITENTE"))
                                              : chave;
        // The type comes from the query, which derives it from the same key: "NFe" when there is
        // one, otherwise "NF".
        pagina.addText(QRectF(10, y, 14, 4.5), textoColuna(documento, "TIPO_DOCUMENTO"), normal);
        pagina.addText(QRectF(25, y, largura - 15, 4.5), texto, normal);
        y += 4.5;
        // Stops much earlier than the other lists to keep room for the carriers. On a page 297
        // high the limit is 237; if the last document starts there, the carriers' title is at
        // 244.5 and their rows start at 254.5, which leaves space for seven.
        if (y > pagina.size().height() - 60)
            break;
    }
    y += 3;
    // The last block of the page, so the returned height is not used. The capacity is the one
    // numeric column here and a null one prints as "0,00".
    desenharLista(pagina, y, QStringLiteral("TRANSPORTADORES"),
                  {{"PLACA", QStringLiteral("Placa"), 10, 20, false},
                   {"UF", QStringLiteral("UF"), 31, 8, false},
                   {"RNTRC", QStringLiteral("RNTRC"), 40, 20, false},
                   {"NOME", QStringLiteral("Transportador"), 61, 74, false},
                   {"CPF_CNPJ", QStringLiteral("CPF/CNPJ"), 136, 28, false},
                   {"CAPACIDADE_KG", QStringLiteral("Capacidade (kg)"), 165, largura - 155, true}},
                  cte.transportadores);
}

} // namespace

// The texts fill the struct by position, so their order must stay that of its fields, which is
// also the order desenharCarimbo prints from top to bottom.
RotulosConferencia rotulosConferencia(bool cancelada)
{
    if (cancelada)
        return {QStringLiteral("Documento"), QStringLiteral(" "), QStringLiteral("Cancelado")};
    return {QStringLiteral("Documento"), QStringLiteral("para"), QStringLiteral("Conferência")};
}

// The pages follow the order of `notas`, and an empty list adds no page. The margins are zero
// because the drawing code keeps its own.
report::Document relatorioDanfeConferencia(const std::vector<NotaConferencia>& notas, bool nfse)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = nfse ? QStringLiteral("RelatorioNFSe") : QStringLiteral("Relatorio");
    // Stays a null image for an NF-e, or when the load fails; desenharNota then starts the header
    // at 10 instead of 40.
    ImagemLogotipoRelatorio ppImage5;
    if (nfse)
        carregarLogotipoRelatorio(ppImage5);
    for (const NotaConferencia& nota : notas)
        desenharNota(documento.addPage(), nota, nfse, ppImage5.imagem);
    return documento;
}

// Tells a missing amount from a zero one: null or absent gives an empty text, 0 gives "0,00". The
// column name must be in upper case, as the row map stores it.
QString valorDacteConferencia(const QVariantMap& cte, const QString& coluna)
{
    const QVariant valor = cte.value(coluna);
    if (valor.isNull() || !valor.isValid())
        return {};
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', 2);
}

// Adds one page per CT-e in the given order. The counter belongs to the caller and goes on from
// its current value: from 0, two CT-e print "1/1" and "1/2" and leave it at 2, so another call
// without a reset starts at "1/3".
report::Document relatorioDacteConferencia(const std::vector<CTeConferencia>& ctes, bool manual, int& contador)
{
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = manual ? QStringLiteral("ppRCT") : QStringLiteral("DacteConferencia");
    // `ppImage2` / `ppImage4` and the header's `ppImageDacte`: the one company logo, read once.
    ImagemLogotipoRelatorio logotipo;
    // Loaded before the loop so that all pages share one image; if the load fails, the copies are
    // still drawn, without a logo.
    carregarLogotipoRelatorio(logotipo);
    for (const CTeConferencia& cte : ctes)
        desenharCTe(documento.addPage(), cte, manual, ++contador, logotipo.imagem);
    return documento;
}

// The key list must already be in MERVA.CLAUSULA_IN under `chaveLista`. A number listed twice
// still gives one note, because the list is only used through IN, and the left join keeps a note
// whose company is not found. Items and instalments take two further queries per note.
std::vector<NotaConferencia> lerNotasConferencia(int chaveLista)
{
    db::Query notas;
    notas.setSqlText(QStringLiteral(
        "SELECT N.*, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMITENTE FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = :CHAVE) "
        "ORDER BY N.ID_NOTA_FISCAL"));
    notas.paramByName(QStringLiteral("CHAVE")).setAsInteger(chaveLista);
    std::vector<NotaConferencia> resultado;
    for (QVariantMap& linha : linhasConferencia(notas)) {
        NotaConferencia nota;
        db::Query itens;
        // The line total is rounded from the unrounded unit price: 3 at 1.333 is 3.999 and gives
        // 4.00, although the copy shows the price as "1,33". A null quantity or price counts as 0.
        itens.setSqlText(QStringLiteral(
            "SELECT I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, "
            "ROUND(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0), 2) VALOR_TOTAL "
            "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY I.ID_ITEM_NOTA"));
        itens.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(linha.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble());
        nota.itens = linhasConferencia(itens);
        db::Query faturas;
        // The comparison also leaves out instalments whose value is null. The alias VALOR is the
        // name desenharNota reads.
        faturas.setSqlText(QStringLiteral(
            "SELECT F.NUMERO_FATURA, F.VENCIMENTO, F.VALOR_DUPLICATA VALOR FROM MERVA_NFE.VW_FATURA2 F "
            "WHERE F.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND F.VALOR_DUPLICATA > 0 ORDER BY F.VENCIMENTO, F.ID_DUPLICATA"));
        faturas.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(linha.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble());
        nota.faturas = linhasConferencia(faturas);
        // Only an exact "C" gives the cancelled stamp; any other value, null included, gives the
        // conference one.
        nota.cancelada = linha.value(QStringLiteral("SITUACAO")).toString() == QLatin1String("C");
        // Must come after the id and the status are read, since the move takes the columns out of
        // `linha`.
        nota.nota = std::move(linha);
        resultado.push_back(std::move(nota));
    }
    return resultado;
}

// Reads the selected CT-e in full first, then runs three detail queries for each. `manual` splits
// the key list in two, so a list that mixes both kinds needs one call for each value.
std::vector<CTeConferencia> lerCTesConferencia(int chaveLista, bool manual)
{
    db::Query ctes;
    // A CT-e without a category has no flag, which NVL turns into 0, so it is read with the
    // non-manual ones. The alias VALOR_PREST_SERVICO_TOTAL is the key the amounts grid looks up;
    // without it that box would be blank.
    ctes.setSqlText(QStringLiteral(
        "SELECT C.*, C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL FROM MERVA_FIS.CTE C "
        "LEFT JOIN MERVA_FIS.CATEGORIA_CTE G ON G.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
        "WHERE C.ID_CTE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = :CHAVE) "
        "AND NVL(G.DOCUMENTO_MANUAL, 0) = :MANUAL ORDER BY C.ID_CTE"));
    ctes.paramByName(QStringLiteral("CHAVE")).setAsInteger(chaveLista);
    ctes.paramByName(QStringLiteral("MANUAL")).setAsInteger(manual ? 1 : 0);
    // `Q_DocDacte`: an NF-e is named by its key and the number the key carries (characters 26 to
    // 34), any other document by its model, series and number.
    db::Query documentos;
    // Without a key, model 01, series 1 and number 123 give "01 1/123". The issuer's CNPJ is taken
    // from the sender of the CT-e, not from the document row, so it is the same on every document
    // of one CT-e.
    documentos.setSqlText(QStringLiteral(
        "SELECT D.NFE_CHAVE_ACESSO, "
        "CASE WHEN D.NFE_CHAVE_ACESSO IS NOT NULL THEN 'NFe' ELSE 'NF' END TIPO_DOCUMENTO, "
        "CASE WHEN D.NFE_CHAVE_ACESSO IS NOT NULL "
        "THEN 'CHAVE: ' || D.NFE_CHAVE_ACESSO || ' NF ' || SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9) "
        "ELSE D.MODELO_DOCUMENTO || ' ' || D.SERIE || '/' || D.NUMERO_DOCUMENTO END DOCUMENTO_DESCRICAO, "
        "D.SERIE || '/' || D.NUMERO_DOCUMENTO SERIE_NUMERO, C.REMETENTE_CNPJ CPF_CNPJ_EMITENTE "
        "FROM MERVA_FIS.CTE_DOCUMENTO D JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
        "WHERE D.ID_CTE = :ID_CTE ORDER BY D.ID_CTE_DOCUMENTO"));
    // `Q_ServicoDacte`: the components of the service's value.
    db::Query servicos;
    // A component whose material has no description, or is not found, shows its material code
    // instead; TO_CHAR gives both arguments of NVL a text type.
    servicos.setSqlText(QStringLiteral(
        "SELECT NVL(M.DESCRICAO, TO_CHAR(S.CODIGO_MATERIAL)) DESCRICAO, S.VALOR FROM MERVA_FIS.CTE_SERVICO_COMPONENTE S "
        "LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = S.CODIGO_MATERIAL "
        "WHERE S.ID_CTE = :ID_CTE ORDER BY S.ID_CTE_SERVICO_COMPONENTE"));
    // `Q_DacteTransportador`: the CT-e's vehicles with who carries in each, the owner of a third
    // party's vehicle or else the issuer with its RNTRC.
    db::Query transportadores;
    // Only 'T' selects the owner's data; any other value, null included, falls to the issuer.
    // CPF_CNPJ has no such fallback and is null then, which leaves that cell of the carriers' list
    // blank.
    transportadores.setSqlText(QStringLiteral(
        "SELECT V.PLACA, V.UF, V.RENAVAM, V.PROPRIEDADE, V.TARA, V.CAPACIDADE_KG, "
        "CASE WHEN V.PROPRIEDADE = 'T' THEN V.PROPRIETARIO_NOME ELSE C.EMITENTE_RAZAO_SOCIAL END NOME, "
        "CASE WHEN V.PROPRIEDADE = 'T' THEN V.PROPRIETARIO_CPF_CNPJ END CPF_CNPJ, "
        "CASE WHEN V.PROPRIEDADE = 'T' THEN V.PROPRIETARIO_RNTRC ELSE C.MRODO_RNTRC END RNTRC "
        "FROM MERVA_FIS.CTE_VEICULO V JOIN MERVA_FIS.CTE C ON C.ID_CTE = V.ID_CTE "
        "WHERE V.ID_CTE = :ID_CTE ORDER BY V.ID_CTE_VEICULO"));
    std::vector<CTeConferencia> resultado;
    for (QVariantMap& linha : linhasConferencia(ctes)) {
        CTeConferencia cte;
        const double id = linha.value(QStringLiteral("ID_CTE")).toDouble();
        // The three queries keep their SQL and are reused for each CT-e. They are closed first
        // because linhasConferencia left them open on the previous CT-e's rows, and the new id has
        // to be bound before the next open.
        for (db::Query* q : {&documentos, &servicos, &transportadores}) {
            q->close();
            q->paramByName(QStringLiteral("ID_CTE")).setAsFloat(id);
        }
        cte.documentos = linhasConferencia(documentos);
        cte.servicos = linhasConferencia(servicos);
        cte.transportadores = linhasConferencia(transportadores);
        // Moved last, once the id has been taken from the row; the details are already copies, so
        // closing their queries on the next pass does not affect them.
        cte.cte = std::move(linha);
        resultado.push_back(std::move(cte));
    }
    return resultado;
}
