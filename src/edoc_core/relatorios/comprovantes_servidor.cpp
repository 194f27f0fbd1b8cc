/*
 * Builds, on the server side, the data of the delivery receipts and the stub list for the notes
 * whose keys are in list 1 of MERVA.CLAUSULA_IN. lerRecibosComprovante reads the notes, has
 * partesComprovante cut them into parts and runs one item query per part; drawing the result is
 * left to the caller. relacaoCanhotos queries and draws its list in one go. Both write to key list
 * 13, the first order keys and the second note keys, so whatever reads the orders from that list
 * has to do so before the stub list is made.
 */
#include "edoc_core/relatorios/comprovantes_servidor.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"

#include <QLocale>
#include <QVariantMap>

namespace {

// The same 13 is written out in the SQL of relacaoCanhotos and of lerRastreabilidadeComprovante,
// so the three have to change together.
constexpr int kListaComprovantes = 13;

// A subquery to be placed after IN; sharing it makes the refusal check and the receipts look at
// the same selection.
const QString kNotasSelecionadas = QStringLiteral("(SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1)");

// Copies the current row only. The keys are in upper case because the drawing code looks them up
// that way and the map is case-sensitive.
QVariantMap linhaComprovante(const db::DataSet& dados)
{
    QVariantMap linha;
    for (int i = 0; i < dados.fieldCount(); ++i)
        linha.insert(dados.fields(i).fieldName().toUpper(), dados.fields(i).value());
    return linha;
}

} // namespace

QStringList notasSemComprovante()
{
    db::Query q;
    // A missing FORMA_EMISSAO counts as 1, and a missing category or flag counts as 0, so such
    // notes are still checked. A null SITUACAO does not satisfy NOT IN, so a note without one is
    // not listed.
    q.setSqlText(QStringLiteral("SELECT N.NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL N "
                                "LEFT JOIN MERVA_VEN.CATEGORIA_PEDIDO G ON G.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA "
                                "WHERE N.ID_NOTA_FISCAL IN ") +
                 kNotasSelecionadas +
                 QStringLiteral(" AND N.SITUACAO NOT IN ('A', 'C') AND NVL(N.FORMA_EMISSAO, 1) = 1 "
                                "AND NVL(G.GERA_DOC_SEM_VALIDADE_FISCAL, 0) = 0 ORDER BY N.ID_NOTA_FISCAL"));
    q.open();
    QStringList numeros;
    for (q.first(); !q.eof(); q.next())
        numeros << q.fields(0).asString();
    return numeros;
}

std::vector<ReciboComprovante> lerRecibosComprovante(int linhas)
{
    db::Query notas;
    // The left join keeps notes without a NOTA_SAIDA row; they get receipts but add no order to
    // list 13. The row has no TITULOS column, so desenharRecibo leaves out the receivables line
    // for these receipts.
    notas.setSqlText(QStringLiteral(
        "SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.NOME_DEST, N.VALOR_TOTAL, S.SEQUENCIAL_PEDIDO, "
        "(SELECT COUNT(*) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) QUANTIDADE_ITENS, "
        "(SELECT SUM(I.QUANTIDADE) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) QUANTIDADE_TOTAL, "
        "N.PESO_BRUTO PESO_TOTAL FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "WHERE N.ID_NOTA_FISCAL IN ") +
                       kNotasSelecionadas + QStringLiteral(" ORDER BY N.ID_NOTA_FISCAL"));
    notas.open();
    std::vector<std::pair<double, int>> contagens;
    std::vector<QVariantMap> cabecalhos;
    for (notas.first(); !notas.eof(); notas.next()) {
        // The two vectors are filled in step, so one index finds both the count and the header of
        // a note. A note without items stays in both but gets no part, and so no receipt.
        contagens.emplace_back(notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(),
                               int(notas.fieldByName(QStringLiteral("QUANTIDADE_ITENS")).asInteger()));
        cabecalhos.push_back(linhaComprovante(notas));
        // Orders are only added here, and the list is not emptied first; keys that it already
        // holds stay in it and count for later readers.
        if (!notas.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).isNull())
            InsereClausulaIn(kListaComprovantes, notas.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
    }
    std::vector<ReciboComprovante> recibos;
    for (const ParteComprovante& parte : partesComprovante(contagens, linhas)) {
        ReciboComprovante recibo;
        recibo.parte = parte;
        // Comparing doubles for equality works here because the id has passed through
        // partesComprovante unchanged.
        for (size_t i = 0; i < contagens.size(); ++i)
            if (contagens[i].first == parte.id_nota_fiscal)
                recibo.nota = cabecalhos[i];
        db::Query itens;
        // The row number is computed in an inner query because a window function cannot be used in
        // the WHERE of its own query. It runs over the whole note, so the second part of 13 lines
        // starts at 14. The total multiplies the unit price by QUANTIDADE for KG and by VOLUMES
        // otherwise, then adds VICMS_ST: 10.5 KG at 20 with 3 of tax gives 213.00. PESO is null
        // for other units.
        itens.setSqlText(QStringLiteral(
            "SELECT * FROM (SELECT ROW_NUMBER() OVER (ORDER BY I.ID_ITEM_NOTA) LINHA, I.DESCRICAO, I.QUANTIDADE, "
            "CASE WHEN I.UNIDADE = 'KG' THEN I.QUANTIDADE ELSE NULL END PESO, "
            "ROUND(CASE WHEN I.UNIDADE = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE NVL(I.VOLUMES, 0) END "
            "* NVL(I.VALOR_UNITARIO, 0) + NVL(X.VICMS_ST, 0), 2) VALOR_TOTAL "
            "FROM MERVA_NFE.ITEM_NOTA I LEFT JOIN MERVA_NFE.ITEM_NOTA_NFE X ON X.ID_ITEM_NOTA = I.ID_ITEM_NOTA "
            "WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) WHERE LINHA BETWEEN :INICIO AND :FIM ORDER BY LINHA"));
        itens.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(parte.id_nota_fiscal);
        // BETWEEN includes both limits, which is how partesComprovante counts them.
        itens.paramByName(QStringLiteral("INICIO")).setAsInteger(parte.inicio_selecao);
        itens.paramByName(QStringLiteral("FIM")).setAsInteger(parte.fim_selecao);
        itens.open();
        for (itens.first(); !itens.eof(); itens.next())
            recibo.itens.push_back(linhaComprovante(itens));
        recibos.push_back(std::move(recibo));
    }
    return recibos;
}

report::Document relacaoCanhotos()
{
    // Emptied before the refill, since the list may still hold the order keys of receipts read
    // earlier and the query below would take them for notes.
    LimpaClausulaIn(kListaComprovantes);
    db::Query selecionadas;
    selecionadas.setSqlText(QStringLiteral("SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1"));
    selecionadas.open();
    for (selecionadas.first(); !selecionadas.eof(); selecionadas.next())
        InsereClausulaIn(kListaComprovantes, selecionadas.fields(0).asFloat());

    db::Query Q_Canhotos;
    Q_Canhotos.setSqlText(QStringLiteral(
        "SELECT N.NUMERO_DOCUMENTO, N.SERIE, N.NOME_DEST, N.VALOR_TOTAL, N.CHAVE_ACESSO, R.SEQUENCIAL_ROMANEIO, "
        "R.PLACA_VEICULO FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "LEFT JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
        "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 13) "
        "ORDER BY N.NUMERO_DOCUMENTO"));
    Q_Canhotos.open();
    report::Document documento(report::a4Layout(QPageLayout::Landscape));
    documento.title = QStringLiteral("Relação de Canhotos");
    // Leaves before a page is added, so the caller gets a document with a title only.
    if (Q_Canhotos.isEmpty())
        return documento;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const QRectF area = documento.contentRect();
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 12;
    report::TextStyle cabecalho;
    cabecalho.bold = true;
    report::TextStyle normal;
    report::TextStyle valor;
    valor.alignment = Qt::AlignRight | Qt::AlignVCenter;
    struct Coluna
    {
        const char* titulo;
        double largura;
    };
    // The widths add up to 255 mm, and with the 1 mm gap between columns the table takes 260. The
    // order has to match `valores` below, which is matched to it by index alone.
    const Coluna colunas[] = {{"Nota", 20}, {"Cliente", 75}, {"Romaneio", 20}, {"Placa", 20}, {"Valor", 25}, {"Chave de acesso", 95}};
    report::Page* pagina = nullptr;
    double y = 0;
    for (Q_Canhotos.first(); !Q_Canhotos.eof(); Q_Canhotos.next()) {
        // The null pointer makes the first note open the first page. After that a new page starts
        // once a row would begin in the last 8 mm; as rows are 5 mm high, the last one stays
        // inside the area. A fresh page has its first row 15 mm below the top.
        if (!pagina || y > area.bottom() - 8) {
            pagina = &documento.addPage();
            pagina->addText(QRectF(area.left(), area.top(), area.width(), 7), documento.title, titulo);
            y = area.top() + 9;
            double x = area.left();
            for (const Coluna& c : colunas) {
                pagina->addText(QRectF(x, y, c.largura, 5), QString::fromUtf8(c.titulo), cabecalho);
                x += c.largura + 1;
            }
            y += 6;
        }
        const QStringList valores{
            Q_Canhotos.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
            Q_Canhotos.fieldByName(QStringLiteral("NOME_DEST")).asString(),
            Q_Canhotos.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asString(),
            Q_Canhotos.fieldByName(QStringLiteral("PLACA_VEICULO")).asString(),
            brasil.toString(Q_Canhotos.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), 'f', 2),
            Q_Canhotos.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
        };
        double x = area.left();
        for (int i = 0; i < valores.size(); ++i) {
            // Index 4 is the VALOR_TOTAL column, the only one aligned to the right; moving the
            // columns means changing this number too.
            pagina->addText(QRectF(x, y, colunas[i].largura, 5), valores[i], i == 4 ? valor : normal);
            x += colunas[i].largura + 1;
        }
        y += 5.5;
    }
    return documento;
}
