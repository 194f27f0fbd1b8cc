/*
 * Decides which outbound notes get delivery receipts, reads those receipts in parts, and reads and
 * lays out the stub list. `selecionarComprovantes` yields note IDs in the form
 * `lerRecibosComprovante` takes, and `documentoCanhotos` draws the rows of `lerCanhotos`, finding
 * their values by column name. Both readers empty and refill key list 13, one with order numbers
 * and the other with note IDs, so each call replaces what the previous one left there.
 */
#include "edoc_core/relatorios/comprovante_consulta.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"

#include <QDate>
#include <QLocale>

namespace {

// The statement in `lerCanhotos` spells this number out, so the two must change together.
constexpr int kChavePedidos = 13;

QVariantMap linhaComprovante(const db::DataSet& dados)
{
    QVariantMap linha;
    for (int i = 0; i < dados.fieldCount(); ++i)
        linha.insert(dados.fields(i).fieldName().toUpper(), dados.fields(i).value());
    return linha;
}

// "Títulos: 123/1 venc. 10/01/2027 500,00; ..." of the receivables linked to the note.
QString titulosDaNota(double id_nota_fiscal)
{
    db::Query Q_ComprovanteTitulos;
    Q_ComprovanteTitulos.setSqlText(QStringLiteral(
        "SELECT T.NUMERO_TITULO, T.NUMERO_PARCELA, T.DATA_VENCIMENTO, T.VALOR "
        "FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
        "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "JOIN MERVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
        "WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY T.DATA_VENCIMENTO, T.NUMERO_PARCELA"));
    Q_ComprovanteTitulos.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    Q_ComprovanteTitulos.open();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QStringList titulos;
    for (Q_ComprovanteTitulos.first(); !Q_ComprovanteTitulos.eof(); Q_ComprovanteTitulos.next()) {
        // Reads from the query's current record, so it is valid only inside the loop.
        const auto campo = [&](const char* nome) { return Q_ComprovanteTitulos.fieldByName(QString::fromLatin1(nome)); };
        titulos << QStringLiteral("%1/%2 venc. %3 %4")
                       .arg(campo("NUMERO_TITULO").asString(), campo("NUMERO_PARCELA").asString(),
                            campo("DATA_VENCIMENTO").asDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                            br.toString(campo("VALOR").asFloat(), 'f', 2));
    }
    // A note without receivables gets an empty text, without the label.
    return titulos.isEmpty() ? QString() : QStringLiteral("Títulos: ") + titulos.join(QStringLiteral("; "));
}

} // namespace

int buscarDocumentoSemValidadeFiscal(double id_nota_fiscal)
{
    db::Query q;
    // `MAX` without grouping always returns one row and `NVL` turns its null into 0, so a note
    // without an order or category answers 0 and no empty check is needed. With several orders the
    // highest flag counts.
    q.setSqlText(QStringLiteral("SELECT NVL(MAX(C.GERA_DOC_SEM_VALIDADE_FISCAL), 0) GERA_DOC_SEM_VALIDADE_FISCAL "
                                "FROM MERVA_MAT.NOTA_SAIDA S "
                                "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                                "JOIN MERVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                                "WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    q.open();
    return q.fieldByName(QStringLiteral("GERA_DOC_SEM_VALIDADE_FISCAL")).asInteger();
}

SelecaoComprovantes selecionarComprovantes(db::DataSet& selecao)
{
    SelecaoComprovantes resultado;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        const QString situacao = selecao.fieldByName(QStringLiteral("SITUACAO")).asString();
        // The category is the last test, so its query runs only for a note that situation and
        // issue form have not already accepted. Situation "A" passes at once; another situation
        // outside A, C and G with form 1 and flag 0 is refused.
        const bool imprimivel = situacao == QLatin1String("A") || situacao == QLatin1String("C") ||
                                situacao == QLatin1String("G") ||
                                selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() != 1 ||
                                buscarDocumentoSemValidadeFiscal(id) != 0;
        if (imprimivel)
            resultado.imprimiveis << id;
        else
            resultado.recusadas << selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    return resultado;
}

// Notes keep the order of `notas`, and a note's parts follow one another. Each part carries its
// own copy of the note's header columns, so a receipt can be printed by itself.
std::vector<ReciboComprovante> lerRecibosComprovante(const QList<double>& notas, int linhas)
{
    LimpaClausulaIn(kChavePedidos);
    db::Query cabecalho;
    cabecalho.setSqlText(QStringLiteral(
        "SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.NOME_DEST, N.DATA_EMISSAO, S.SEQUENCIAL_PEDIDO, "
        "N.VALOR_TOTAL, NVL(N.PESO_BRUTO, 0) PESO_TOTAL, "
        "(SELECT COUNT(*) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) QUANTIDADE_ITENS, "
        "(SELECT SUM(NVL(I.VOLUMES, 0)) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "QUANTIDADE_TOTAL "
        "FROM MERVA_NFE.NOTA_FISCAL N JOIN MERVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    // 10.5 KG at 4.00 with 3.00 of ICMS-ST gives 45.00; three volumes of another unit at 4.00 give
    // 12.00.
    db::Query itens;
    // A line's value: the weight (unit "KG") or the volumes, times the unit value, plus its ICMS-ST.
    itens.setSqlText(QStringLiteral(
        "SELECT I.DESCRICAO, NVL(I.VOLUMES, 0) QUANTIDADE, "
        "CASE WHEN UPPER(I.UNIDADE) = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE 0 END PESO, "
        "ROUND(CASE WHEN UPPER(I.UNIDADE) = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE NVL(I.VOLUMES, 0) END "
        "* NVL(I.VALOR_UNITARIO, 0) + NVL(X.VICMS_ST, 0), 2) VALOR_TOTAL "
        "FROM MERVA_NFE.ITEM_NOTA I LEFT JOIN MERVA_NFE.ITEM_NOTA_NFE X ON X.ID_ITEM_NOTA = I.ID_ITEM_NOTA "
        "WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY I.ID_ITEM_NOTA"));

    std::vector<ReciboComprovante> recibos;
    for (double id : notas) {
        // Both queries are reused for all the notes, so each is closed before its parameter
        // changes and then opened again.
        cabecalho.close();
        cabecalho.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id);
        cabecalho.open();
        // The inner join returns nothing for a note without an outbound note, which is skipped.
        if (cabecalho.isEmpty())
            continue;
        QVariantMap nota = linhaComprovante(cabecalho);
        nota.insert(QStringLiteral("TITULOS"), titulosDaNota(id));
        itens.close();
        itens.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id);
        itens.open();
        std::vector<QVariantMap> linhasNota;
        for (itens.first(); !itens.eof(); itens.next()) {
            QVariantMap item = linhaComprovante(itens);
            // Lines are numbered from 1 within the note, the same counting the part limits use.
            item.insert(QStringLiteral("LINHA"), int(linhasNota.size()) + 1);
            linhasNota.push_back(std::move(item));
        }
        // This check comes before the order is recorded, so a note without items leaves no order
        // in key list 13.
        if (linhasNota.empty())
            continue;
        if (!nota.value(QStringLiteral("SEQUENCIAL_PEDIDO")).isNull())
            InsereClausulaIn(kChavePedidos, nota.value(QStringLiteral("SEQUENCIAL_PEDIDO")));
        // Passing one note at a time keeps the items of different notes out of the same part.
        for (const ParteComprovante& parte : partesComprovante({{id, int(linhasNota.size())}}, linhas)) {
            ReciboComprovante recibo;
            recibo.parte = parte;
            recibo.nota = nota;
            for (int linha = parte.inicio_selecao; linha <= parte.fim_selecao && linha <= int(linhasNota.size()); ++linha)
                recibo.itens.push_back(linhasNota[size_t(linha - 1)]);
            recibos.push_back(std::move(recibo));
        }
    }
    return recibos;
}

std::vector<QVariantMap> lerCanhotos(const QList<double>& notas)
{
    // Here the list holds note IDs rather than orders. With no notes it stays empty and the
    // statement returns no rows.
    LimpaClausulaIn(kChavePedidos);
    for (double id : notas)
        InsereClausulaIn(kChavePedidos, id);
    db::Query q;
    // The company and the client are outer joins, so a note lacking either is still listed with
    // those columns null.
    q.setSqlText(QStringLiteral(
        "SELECT EN.CPF_CNPJ CNPJ_CLIENTE, N.NOME_DEST NOME_CLIENTE, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, "
        "N.VALOR_TOTAL, S.SEQUENCIAL_ROMANEIO, N.SITUACAO, N.CHAVE_ACESSO CODBARRA, E.RAZAO_SOCIAL NOME_EMPRESA, "
        "S.SEQUENCIAL_PEDIDO, 'SÉRIE : ' || N.SERIE SERIE_TEXTO, 'No. ' || N.NUMERO_DOCUMENTO NUMERO_TEXTO, "
        "USER USUARIO "
        "FROM MERVA_NFE.NOTA_FISCAL N JOIN MERVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
        "WHERE N.ID_NOTA_FISCAL IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 13) "
        "AND UPPER(N.ESPECIE) = 'NFE' "
        "AND N.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM MERVA.EMPRESAS_PERMITIDAS P) "
        "ORDER BY S.SEQUENCIAL_ROMANEIO, N.DATA_EMISSAO, N.NUMERO_DOCUMENTO"));
    q.open();
    std::vector<QVariantMap> canhotos;
    for (q.first(); !q.eof(); q.next())
        canhotos.push_back(linhaComprovante(q));
    return canhotos;
}

report::Document documentoCanhotos(const std::vector<QVariantMap>& canhotos)
{
    // The layout has no margins, so the positions below are measured from the edge of the sheet
    // and include their own 10 mm border.
    report::Document documento(report::a4Layout(QPageLayout::Portrait, QMarginsF()));
    documento.title = QStringLiteral("Relação de Canhotos");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    report::TextStyle titulo;
    titulo.bold = true;
    titulo.pointSize = 11;
    report::TextStyle normal;
    report::TextStyle direita;
    direita.alignment = Qt::AlignRight | Qt::AlignVCenter;
    constexpr double kLinhaMm = 5;
    constexpr double kTopoMm = 24;
    // Null until the first row, so an empty list adds no page.
    report::Page* pagina = nullptr;
    double y = 0;
    for (const QVariantMap& c : canhotos) {
        // With a height of 297 mm the last row may start at 282. Rows start at 24 and advance 5,
        // so the 52nd, at 279, still fits and the next one opens a page with its headings.
        if (!pagina || y > pagina->size().height() - 15) {
            pagina = &documento.addPage();
            pagina->addText(QRectF(10, 8, 190, 6), QStringLiteral("RELAÇÃO DE CANHOTOS"), titulo);
            pagina->addText(QRectF(10, 16, 190, 5),
                            QStringLiteral("Romaneio   Emissão      Nota / Série        Cliente                                  Valor"),
                            normal);
            y = kTopoMm;
        }
        // Each column has a fixed start and width; widening one means moving those after it, up to
        // the right edge at 200 mm.
        pagina->addText(QRectF(10, y, 18, kLinhaMm), c.value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toString(), normal);
        pagina->addText(QRectF(30, y, 22, kLinhaMm),
                        c.value(QStringLiteral("DATA_EMISSAO")).toDate().toString(QStringLiteral("dd/MM/yyyy")), normal);
        pagina->addText(QRectF(54, y, 30, kLinhaMm),
                        QStringLiteral("%1 / %2").arg(c.value(QStringLiteral("NUMERO_DOCUMENTO")).toString(),
                                                      c.value(QStringLiteral("SERIE")).toString()),
                        normal);
        pagina->addText(QRectF(86, y, 84, kLinhaMm), c.value(QStringLiteral("NOME_CLIENTE")).toString(), normal);
        // Right alignment with two fixed decimals lines the amounts up at the comma.
        pagina->addText(QRectF(170, y, 30, kLinhaMm),
                        br.toString(c.value(QStringLiteral("VALOR_TOTAL")).toDouble(), 'f', 2), direita);
        y += kLinhaMm;
    }
    return documento;
}
