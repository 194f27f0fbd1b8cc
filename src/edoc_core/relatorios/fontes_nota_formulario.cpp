/*
 * Holds the SQL behind the printed note layouts and runs it for one note at a time. The sql
 * functions assemble the query texts, fontesLayoutNota keeps them in a table with the name of each
 * source and its key parameter, and camposFonteLayoutNota and linhaFonteLayoutNota give the column
 * names and the current row in the same upper-case form. FontesDadosNota ties the first two
 * sources together: prepararFontesDadosNota opens the note, and the scroll handler of that query
 * opens the items of the note it stands on. The queries repeat some column names, and the first
 * column of a name is the one that counts.
 */
#include "edoc_core/relatorios/fontes_nota_formulario.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

// An Oracle number mask with its own SQL quotes. FM drops the leading blanks and D is the decimal
// character of the database session, so 1234.5 gives 1234,50 or 1234.50. There is room for nine
// digits before the decimal character, and Oracle returns # signs for a larger number.
const QString kValor = QStringLiteral("'FM999999990D00'");

// `expressao` is SQL text, not a value: "V.VPROD" becomes TO_CHAR(V.VPROD, 'FM999999990D00'). Both
// placeholders are filled in one call, so a percent sign followed by a digit inside the expression
// is not replaced again.
QString valorTexto(const QString& expressao, const QString& mascara = kValor)
{
    return QStringLiteral("TO_CHAR(%1, %2)").arg(expressao, mascara);
}

// Oracle treats a null as empty text when joining, so without this test a note without a protocol
// would print a lone " - ". Only `teste` is checked; other missing pieces inside `texto` simply
// leave a blank.
QString textoOuNulo(const QString& teste, const QString& texto)
{
    return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END").arg(teste, texto);
}

// `condicao` is an operator with its operand, such as "= 5" or "IN (5, 10)". The subquery refers
// to the alias N, so it fits only in a query that has the note under that name. NVL turns the sum
// of no items into 0, which then prints with two decimals and not as null.
QString somaIvaItens(const QString& condicao)
{
    return valorTexto(QStringLiteral("(SELECT NVL(SUM(II.VALOR_IVA), 0) FROM MERVA_NFE.ITEM_NOTA II "
                                     "WHERE II.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND II.ALIQUOTA_IVA %1)")
                          .arg(condicao));
}

// What differs between the outbound and the inbound branch of the note's row.
struct RamoNota
{
    // The members hold raw SQL and are filled by position in sqlNotaFiscal, so adding or moving
    // one means changing both values there.
    QString tipo;          // the WHERE on the note's TIPO_DOCUMENTO
    QString juncoes;       // category C and order P
    QString romaneio;      // the romaneio's key
    QString indice;        // the currency index of the amount in words
    QString observacoes;   // the body remarks
    QString entrada, saida; // the "X" marks
};

// Builds the SELECT of one branch. Both branches use this one column list, which gives them the
// same number and order of columns, as UNION ALL requires; what differs comes in through `ramo`.
QString sqlRamoNota(const RamoNota& ramo)
{
    // Prefers the document in the VW_NFE2 row and falls back to the one of the entity with dots,
    // slashes and hyphens removed. The column list then puts a hyphen before the last character,
    // so 12345678 comes out as 1234567-8.
    const QString documentoDest = QStringLiteral(
        "NVL(V.DOC_DEST, REPLACE(REPLACE(REPLACE(D.CPF_CNPJ, '.', ''), '/', ''), '-', ''))");
    const QString ruaDest = QStringLiteral("NVL(V.xLgr_E06, D.ENDERECO)");
    const QString numeroDest = QStringLiteral("NVL(V.nro_E07, D.NUMERO)");
    const QString situacao =
        QStringLiteral("NVL(SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100), 'Desconhecida')");
    // A missing form of issue counts as 1, and a code outside the list also gives 'Normal'.
    const QString modo = QStringLiteral(
        "DECODE(NVL(N.FORMA_EMISSAO, 1), 1, 'Normal', 2, 'Contingência FS', 3, 'Contingência SCAN', "
        "4, 'Contingência EPEC', 5, 'Contingência FS-DA', 6, 'Contingência SVC-AN', 7, 'Contingência SVC-RS', "
        "'Normal')");
    // The position of N.* matters. The formatted columns that share a name with a column of the
    // note, such as PESO_BRUTO and PESO_LIQUIDO, stand before it, and linhaFonteLayoutNota keeps
    // the first column of a name, so the layout gets the formatted text. A column placed after N.*
    // under a name that the note already has would be ignored there. N.* also brings the
    // ID_NOTA_FISCAL that Q_NotaFiscalAfterScroll reads.
    QStringList colunas{
        QStringLiteral("1 SEL"),
        textoOuNulo(documentoDest, QStringLiteral("SUBSTR(%1, 1, LENGTH(%1) - 1) || '-' || SUBSTR(%1, -1)")
                                       .arg(documentoDest)) +
            QStringLiteral(" CNPJ_CPF_DEST"),
        QStringLiteral("N.MUNICIPIO_DEST"),
        textoOuNulo(ruaDest, QStringLiteral("%1 || ', ' || %2").arg(ruaDest, numeroDest)) +
            QStringLiteral(" ENDERECO_DEST"),
        valorTexto(QStringLiteral("V.VPROD")) + QStringLiteral(" TOTAL_PRODUTOS"),
        valorTexto(QStringLiteral("V.VBC")) + QStringLiteral(" BASE_CALCULO_ICMS"),
        valorTexto(QStringLiteral("V.VICMS")) + QStringLiteral(" VALOR_ICMS"),
        valorTexto(QStringLiteral("V.VFRETE")) + QStringLiteral(" VALOR_FRETE"),
        valorTexto(QStringLiteral("V.VOUTRO")) + QStringLiteral(" DESPESAS_ACESSORIAS"),
        valorTexto(QStringLiteral("V.VSEG")) + QStringLiteral(" VALOR_SEGURO"),
        valorTexto(QStringLiteral("V.VBC_RET")) + QStringLiteral(" TRANSP_BASE_ICMS_RETENCAO"),
        valorTexto(QStringLiteral("V.VICMS_RET")) + QStringLiteral(" TRANSP_VALOR_ICMS_RETENCAO"),
        valorTexto(QStringLiteral("V.PICMS_RET"), QStringLiteral("'FM990D00'")) +
            QStringLiteral(" TRANSP_ALIQUOTA_ICMS_RETENCAO"),
        valorTexto(QStringLiteral("N.PESO_BRUTO"), QStringLiteral("'FM999990D00'")) + QStringLiteral(" PESO_BRUTO"),
        valorTexto(QStringLiteral("N.PESO_LIQUIDO"), QStringLiteral("'FM999990D00'")) +
            QStringLiteral(" PESO_LIQUIDO"),
        QStringLiteral("N.*"),
        QStringLiteral("E.CGC CNPJ_EMIT"),
        QStringLiteral("DECODE(N.TIPO_DOCUMENTO, 0, 'Entrada', 'Saída') TIPO"),
        QStringLiteral("SUBSTR(%1, 1, 100) SITUACAO_NOTA").arg(situacao),
        QStringLiteral("SUBSTR(%1, 1, 100) MODO").arg(modo),
        textoOuNulo(QStringLiteral("N.NUMERO_PROTOCOLO"),
                    QStringLiteral("N.NUMERO_PROTOCOLO || ' - ' || "
                                   "TO_CHAR(N.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')")) +
            QStringLiteral(" PROTOCOLO"),
        textoOuNulo(QStringLiteral("N.NUMERO_PROTOCOLO_CANCELAMENTO"),
                    QStringLiteral("N.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || "
                                   "TO_CHAR(N.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')")) +
            QStringLiteral(" PROTOCOLO_CANCELAMENTO"),
        QStringLiteral("C.ID_LAYOUT_NOTA_FISCAL"),
        QStringLiteral("C.DESCRICAO DESC_CATEGORIA"),
        QStringLiteral("CP.DESCRICAO FORMA_PAGAMENTO"),
        QStringLiteral("CASE WHEN CP.SEQUENCIAL_CONDICAO_PAGAMENTO IS NULL THEN NULL "
                       "WHEN CP.TIPO_CONDICAO = 0 THEN 'CONTADO' ELSE 'CREDITO' END CONDICAO_VENDA"),
        QStringLiteral("CP.SEQUENCIAL_CONDICAO_PAGAMENTO"),
        QStringLiteral("(SELECT MAX(PC.DIAS) FROM MERVA_VEN.PARCELA_CONDICAO_PAGAMENTO PC "
                       "WHERE PC.SEQUENCIAL_CONDICAO_PAGAMENTO = CP.SEQUENCIAL_CONDICAO_PAGAMENTO) PRAZO"),
        QStringLiteral("MERVA.EXTENSO_ESPANHOL(N.VALOR_TOTAL, %1) VALOR_TOTAL_EXTENSO").arg(ramo.indice),
        somaIvaItens(QStringLiteral("= 5")) + QStringLiteral(" VALOR_IVA_5"),
        somaIvaItens(QStringLiteral("= 10")) + QStringLiteral(" VALOR_IVA_10"),
        somaIvaItens(QStringLiteral("IN (5, 10)")) + QStringLiteral(" VALOR_IVA"),
        QStringLiteral("TO_CHAR(R.DATA_SAIDA, 'DD/MM/YYYY') DATA_SAIDA_ROMANEIO"),
        QStringLiteral("MB.DESCRICAO DESC_MARCA_VEICULO"),
        QStringLiteral("T.NOME RAZAO_SOCIAL_TRANSP"),
        QStringLiteral("T.CPF_CNPJ CNPJ_TRANSP"),
        QStringLiteral("M.NOME NOME_MOTORISTA"),
        QStringLiteral("ME.RG RG_MOTORISTA"),
        textoOuNulo(QStringLiteral("ME.ENDERECO"),
                    QStringLiteral("ME.ENDERECO || ' ' || ME.NUMERO || ' - ' || ME.CIDADE")) +
            QStringLiteral(" ENDERECO_MOTORISTA"),
        textoOuNulo(QStringLiteral("E.ENDERECO"), QStringLiteral("E.ENDERECO || ' ' || E.NUMERO || ' - ' || E.CIDADE")) +
            QStringLiteral(" PONTO_PARTIDA"),
        textoOuNulo(ruaDest, QStringLiteral("%1 || ' ' || %2 || ' - ' || N.MUNICIPIO_DEST").arg(ruaDest, numeroDest)) +
            QStringLiteral(" PONTO_CHEGADA"),
        QStringLiteral("'EMBARQUE No.: ' || R.SEQUENCIAL_ROMANEIO || ' Pedido: ' || "
                       "NVL(P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO) || ' NF: ' || N.NUMERO_DOCUMENTO RODAPE"),
        QStringLiteral("MERVA.EXTENSO_INGLES(N.VALOR_TOTAL, %1) VALOR_TOTAL_EXTENSO_INGLES").arg(ramo.indice),
        valorTexto(QStringLiteral("N.VALOR_TOTAL - NVL(OV.VALOR_ADIANTAMENTO, 0)")) + QStringLiteral(" VALOR_LIQUIDO"),
        QStringLiteral("OV.NUMERO_REFERENCIA_FRIGORIFICO"),
        QStringLiteral("OV.DESCRICAO DESC_ORDEM_VENDA"),
        valorTexto(QStringLiteral("OV.VALOR_ADIANTAMENTO")) + QStringLiteral(" VALOR_ADIANTAMENTO"),
        QStringLiteral("OV.NOME_NAVIO"),
        QStringLiteral("INC.CODIGO CODIGO_INCOTERMS"),
        QStringLiteral("INC.DESCRICAO DESC_INCOTERMS"),
        QStringLiteral("OV.NUMERO_CONTAINER"),
        QStringLiteral("OV.NUMERO_INVOICE"),
        ramo.observacoes + QStringLiteral(" OBSERVACOES_CORPO"),
        QStringLiteral("V.NATUREZA_OPERACAO"),
        QStringLiteral("SUBSTR(V.NATUREZA_OPERACAO, 1, 4) CODIGO_NATUREZA_OPERACAO"),
        QStringLiteral("SUBSTR(V.NATUREZA_OPERACAO, 5) DESC_NATUREZA_OPERACAO"),
        QStringLiteral("TO_CHAR(SYSDATE, 'HH24:MI:SS') HORA_EMISSAO"),
        QStringLiteral("V.xEnder_X08 XENDER_TRANS"),
        QStringLiteral("V.xMun_X09 XMUN_TRANS"),
        QStringLiteral("V.UF_X10 UF_TRANS"),
        QStringLiteral("V.IE_X07 IE_TRANS"),
        QStringLiteral("NVL(V.CNPJ_X04, V.CPF_X05) CPF_CNPJ_TRANS"),
        ramo.entrada + QStringLiteral(" ENTRADA"),
        ramo.saida + QStringLiteral(" SAIDA"),
    };
    // The branch's joins come in the middle because the later ones depend on them: CP and OV need
    // the order P, and the key of R can use NS or P. Left joins keep the note when a related row
    // is missing. The final arg applies only to the last literal, so the column list and the
    // branch's joins are not searched for placeholders.
    return QStringLiteral("SELECT ") + colunas.join(QStringLiteral(",\n       ")) +
           QStringLiteral(
               "\n  FROM MERVA_NFE.NOTA_FISCAL N"
               "\n  LEFT JOIN MERVA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"
               "\n  LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"
               "\n  LEFT JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST") +
           ramo.juncoes +
           QStringLiteral(
               "\n  LEFT JOIN MERVA_VEN.CONDICAO_PAGAMENTO CP "
               "ON CP.SEQUENCIAL_CONDICAO_PAGAMENTO = P.SEQUENCIAL_CONDICAO_PAGAMENTO"
               "\n  LEFT JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = %1"
               "\n  LEFT JOIN MERVA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO"
               "\n  LEFT JOIN MERVA_FIS.BEM B ON B.ID_BEM = EQ.ID_BEM"
               "\n  LEFT JOIN MERVA_FIS.MARCA_BEM MB ON MB.ID_MARCA_BEM = B.ID_MARCA_BEM"
               "\n  LEFT JOIN MERVA_VEN.ENTIDADE T ON T.CODIGO_ENTIDADE = R.SEQUENCIAL_TRANSPORTADORA"
               "\n  LEFT JOIN MERVA_RH.FUNCIONARIO M ON M.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA"
               "\n  LEFT JOIN MERVA_VEN.ENTIDADE ME ON ME.ID_ENTIDADE = M.ID_ENTIDADE"
               "\n  LEFT JOIN MERVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = P.ID_ORDEM_VENDA"
               "\n  LEFT JOIN MERVA_VEN.INCOTERMS INC ON INC.ID_INCOTERMS = OV.ID_INCOTERMS"
               "\n WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND %2")
               .arg(ramo.romaneio, ramo.tipo);
}

QString sqlNotaFiscal()
{
    // A note without a type counts as outbound, as the category of its order was always read.
    const RamoNota saida{
        QStringLiteral("NVL(N.TIPO_DOCUMENTO, 1) <> 0"),
        QStringLiteral("\n  LEFT JOIN MERVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA"
                       "\n  LEFT JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"
                       "\n  LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("NVL(NS.SEQUENCIAL_ROMANEIO, P.SEQUENCIAL_ROMANEIO)"),
        QStringLiteral("NVL(P.ID_INDICE, 1)"),
        QStringLiteral("NS.OBSERVACOES_CORPO"),
        QStringLiteral("NULL"),
        QStringLiteral("'X'")};
    // The inbound branch has no order of its own and reaches P through NE and BO. The two type
    // conditions exclude each other, since only the outbound one accepts a null, so a note comes
    // from one branch only. The currency index is fixed at 1 here, while the outbound branch takes
    // that of the order.
    const RamoNota entrada{
        QStringLiteral("N.TIPO_DOCUMENTO = 0"),
        QStringLiteral("\n  LEFT JOIN MERVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.CATEGORIA = N.CATEGORIA"
                       "\n  LEFT JOIN MERVA_MAT.NOTA_ENTRADA NE ON NE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"
                       "\n  LEFT JOIN MERVA_VEN.BOLETIM_OCORRENCIA_DEV BO "
                       "ON BO.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA"
                       "\n  LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = BO.SEQUENCIAL_PEDIDO"),
        QStringLiteral("P.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("1"),
        QStringLiteral("NULL"),
        QStringLiteral("'X'"),
        QStringLiteral("NULL")};
    QString sql = sqlRamoNota(saida) + QStringLiteral("\nUNION ALL\n") + sqlRamoNota(entrada);
    return sql.insert(int(qstrlen("SELECT ")), QStringLiteral("/*PRG#6482*/ "));
}

// Builds the item query. The small lambdas return pieces of SQL and take the table alias as text,
// so that one rule serves both the item itself (I) and the sums over all items of its note (I2).
QString sqlItemNota()
{
    // An item without a stored total falls back to quantity times unit price. The second text is
    // the same rule for I2, and the two have to stay alike or the note totals would not match the
    // items.
    const QString total = QStringLiteral("NVL(I.VALOR_TOTAL, I.QUANTIDADE * I.VALOR_UNITARIO)");
    const QString totalOutro = QStringLiteral("NVL(I2.VALOR_TOTAL, I2.QUANTIDADE * I2.VALOR_UNITARIO)");
    // An item sold by weight counts its pieces as the quantity and its quantity as the weight.
    const auto quantidade = [](const char* i) {
        return QStringLiteral("DECODE(%1.UNIDADE, 'KG', %1.VOLUMES, %1.QUANTIDADE)").arg(QLatin1String(i));
    };
    // The mirror of the lambda above: for a KG item with VOLUMES 4 and QUANTIDADE 52.3 the
    // quantity is 4 and the weight 52.3. For other units QUANTIDADE is the quantity and VOLUMES is
    // given as the weight.
    const auto peso = [](const char* i) {
        return QStringLiteral("DECODE(%1.UNIDADE, 'KG', %1.QUANTIDADE, %1.VOLUMES)").arg(QLatin1String(i));
    };
    // Gives the value when the rate matches and 0 otherwise, so the three base columns are filled
    // on each item and can be summed without nulls.
    const auto base = [&](const QString& aliquota, const QString& valor) {
        return QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(aliquota, valor);
    };
    const auto somaNota = [](const QString& expressao) {
        return QStringLiteral("(SELECT SUM(%1) FROM MERVA_NFE.ITEM_NOTA I2 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL)")
            .arg(expressao);
    };
    const QString isenta = QStringLiteral("NVL(%1.ALIQUOTA_IVA, 0) = 0");
    const QString cinco = QStringLiteral("%1.ALIQUOTA_IVA = 5");
    const QString dez = QStringLiteral("%1.ALIQUOTA_IVA = 10");
    // An item of 100 at rate 10 gives bases of 0, 0 and 100. DESC_ITEM cuts the weight to two
    // decimals without rounding, so 52.349 becomes 52,34; its mask has a fixed point that is then
    // replaced by a comma, which makes it independent of the session's decimal character. LPAD
    // fills the tax code up to three digits, so 41 becomes 041.
    QStringList colunas{
        QStringLiteral("I.CODIGO_PRODUTO"),
        quantidade("I") + QStringLiteral(" QUANTIDADE"),
        peso("I") + QStringLiteral(" PESO"),
        QStringLiteral("I.QUANTIDADE QUANTIDADECOMERCIAL"),
        QStringLiteral("I.DESCRICAO"),
        valorTexto(QStringLiteral("I.VALOR_UNITARIO"), QStringLiteral("'FM999990D00'")) + QStringLiteral(" VALOR_UNITARIO"),
        valorTexto(base(isenta.arg(QStringLiteral("I")), total)) + QStringLiteral(" BASE_IVA_ISENTAS"),
        valorTexto(base(cinco.arg(QStringLiteral("I")), total)) + QStringLiteral(" BASE_IVA_5"),
        valorTexto(base(dez.arg(QStringLiteral("I")), total)) + QStringLiteral(" BASE_IVA_10"),
        valorTexto(somaNota(base(isenta.arg(QStringLiteral("I2")), totalOutro))) + QStringLiteral(" TOTAL_IVA_ISENTAS"),
        valorTexto(somaNota(base(cinco.arg(QStringLiteral("I2")), totalOutro))) + QStringLiteral(" TOTAL_IVA_5"),
        valorTexto(somaNota(base(dez.arg(QStringLiteral("I2")), totalOutro))) + QStringLiteral(" TOTAL_IVA_10"),
        QStringLiteral("%1 || ' UNID. ' || I.DESCRICAO || ' ' || "
                       "REPLACE(TO_CHAR(TRUNC(%2, 2), 'FM999999990.00'), '.', ',') || ' KG.' DESC_ITEM")
            .arg(quantidade("I"), peso("I")),
        QStringLiteral("I.UNIDADE UNIDADE_MEDIDA"),
        valorTexto(total, QStringLiteral("'FM999990D00000'")) + QStringLiteral(" TOTAL_ITEM"),
        valorTexto(total, QStringLiteral("'FM999990D00000'")) + QStringLiteral(" VALOR_TOTAL_ITEM"),
        QStringLiteral("T.NCM CLASSIFICACAO_FISCAL"),
        QStringLiteral("LPAD(I.CST_ICMS, 3, '0') SITUACAO_TRIBUTARIA"),
        somaNota(quantidade("I2")) + QStringLiteral(" QUANTIDADE_TOTAL"),
        somaNota(peso("I2")) + QStringLiteral(" PESO_TOTAL"),
    };
    return QStringLiteral("SELECT /*PRG#6483*/ ") + colunas.join(QStringLiteral(",\n       ")) +
           QStringLiteral("\n  FROM MERVA_NFE.ITEM_NOTA I"
                          "\n  LEFT JOIN MERVA_NFE.ITEM_NOTA_NFE T ON T.ID_ITEM_NOTA = I.ID_ITEM_NOTA"
                          "\n WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"
                          "\n ORDER BY I.ID_ITEM_NOTA");
}

QString sqlComprovanteRetencao()
{
    // CR.* stands first, so its columns win over later ones of the same name when the row is read
    // into a map. The left joins keep a receipt whose company has no retention parameters or whose
    // supplier is not found, and a missing currency index counts as 1.
    return QStringLiteral(
        "SELECT /*PRG#6484*/ CR.*, PR.NUMERO_TIMBRADO, TO_CHAR(PR.VALIDADE_TIMBRADO, 'DD/MM/YYYY') VALIDADE_TIMBRADO, "
        "PR.PERCENTUAL_RETENCAO, F.NOME NOME_FORNECEDOR, F.CPF_CNPJ RUC_FORNECEDOR, "
        "F.ENDERECO || ' ' || F.NUMERO ENDERECO_FORNECEDOR, NVL(CR.ID_INDICE, 1) INDICE_MOEDA\n"
        "  FROM MERVA_FIS.COMPROVANTE_RETENCAO_IVA CR\n"
        "  LEFT JOIN MERVA_FIS.PARAMETROS_RETENCAO_IVA PR ON PR.CODIGO_EMPRESA = CR.CODIGO_EMPRESA\n"
        "  LEFT JOIN MERVA_VEN.ENTIDADE F ON F.ID_ENTIDADE = CR.ID_ENTIDADE_FORNECEDOR\n"
        " WHERE CR.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA\n"
        " ORDER BY CR.ID_COMPROVANTE_RETENCAO_IVA");
}

// Opens a source for one key. The query is closed first so that it is read again even when only
// the key changes, and its text is set only when it differs. The parameter is filled after the
// text because its name comes from that text.
void abrirFonte(db::Query& q, const FonteLayoutNota& fonte, double id)
{
    q.close();
    if (q.sqlText() != fonte.sql)
        q.setSqlText(fonte.sql);
    q.paramByName(fonte.parametro).setAsFloat(id);
    q.open();
}

} // namespace

// The table is built on the first call and never changes afterwards, so references and pointers
// into it stay valid until the program ends. The order counts: FontesDadosNota takes the note from
// index 0 and the items from index 1, so new sources belong at the end.
const std::vector<FonteLayoutNota>& fontesLayoutNota()
{
    static const std::vector<FonteLayoutNota> fontes{
        {QStringLiteral("nota"), QStringLiteral("RBpp_NotaFiscal"), QStringLiteral("ID_NOTA_FISCAL"), sqlNotaFiscal()},
        {QStringLiteral("item"), QStringLiteral("RBpp_ItemNota"), QStringLiteral("ID_NOTA_FISCAL"), sqlItemNota()},
        {QStringLiteral("retencao"), QStringLiteral("RBpp_Imprime_Comprovante_Retencao"),
         QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA"), sqlComprovanteRetencao()},
    };
    return fontes;
}

// The name has to match exactly, including its case. The caller doesn't own the result and has to
// be ready for a null pointer when the name is unknown.
const FonteLayoutNota* fonteLayoutNota(const QString& origem)
{
    for (const FonteLayoutNota& fonte : fontesLayoutNota())
        if (fonte.origem == origem)
            return &fonte;
    return nullptr;
}

QStringList camposFonteLayoutNota(const QString& origem)
{
    const FonteLayoutNota* fonte = fonteLayoutNota(origem);
    // An unknown source gives an empty list and does not touch the database.
    if (!fonte)
        return {};
    db::Query q;
    abrirFonte(q, *fonte, -1); // no row: only the columns are wanted
    QStringList campos;
    // Repeated names are listed once, in upper case, which gives the same keys that
    // linhaFonteLayoutNota uses for a row.
    for (const QString& nome : q.fieldNames())
        if (!campos.contains(nome.toUpper()))
            campos << nome.toUpper();
    return campos;
}

// Turns the row the query stands on into a map, without moving the query. A closed or empty query
// gives an empty map, so callers need no test of their own.
QVariantMap linhaFonteLayoutNota(const db::Query& dados)
{
    QVariantMap linha;
    if (!dados.active() || dados.isEmpty())
        return linha;
    for (int i = 0; i < dados.fieldCount(); ++i) {
        const QString nome = dados.fields(i).fieldName().toUpper();
        // The first column of a name wins; a plain insert would let the raw PESO_BRUTO of N.*
        // replace the formatted text that comes before it.
        if (!linha.contains(nome))
            linha.insert(nome, dados.fields(i).value());
    }
    return linha;
}

// The two members are references to queries created here with this object as their parent, so Qt
// deletes them with it and the destructor has nothing to do. The texts are set at once but nothing
// is opened. The handler captures `this`, which is valid as long as the object that owns the
// query.
FontesDadosNota::FontesDadosNota(QObject* parent)
    : QObject(parent), Q_NotaFiscal(*new db::Query(this)), Q_ItemNota(*new db::Query(this))
{
    Q_NotaFiscal.setObjectName(QStringLiteral("Q_NotaFiscal"));
    Q_ItemNota.setObjectName(QStringLiteral("Q_ItemNota"));
    Q_NotaFiscal.setSqlText(fontesLayoutNota()[0].sql);
    Q_ItemNota.setSqlText(fontesLayoutNota()[1].sql);
    Q_NotaFiscal.afterScroll = [this](db::DataSet&) { Q_NotaFiscalAfterScroll(); };
}

FontesDadosNota::~FontesDadosNota() = default;

void FontesDadosNota::prepararFontesDadosNota(double id_nota_fiscal)
{
    // Only the note is opened here; the items are left to the afterScroll handler set in the
    // constructor.
    abrirFonte(Q_NotaFiscal, fontesLayoutNota()[0], id_nota_fiscal);
}

// Makes the items follow the note. With no note the key is -1, the same value used elsewhere for
// "no row", so the items of an earlier note do not remain in the query.
void FontesDadosNota::Q_NotaFiscalAfterScroll()
{
    const double id = Q_NotaFiscal.isEmpty() ? -1 : Q_NotaFiscal.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    abrirFonte(Q_ItemNota, fontesLayoutNota()[1], id);
}

QVariantMap FontesDadosNota::nota() const
{
    return linhaFonteLayoutNota(Q_NotaFiscal);
}

// Reads all the items from the first row on and leaves Q_ItemNota at its end. The method can be
// const because the query is held by reference, but it does move the cursor that other users of
// the query share.
std::vector<QVariantMap> FontesDadosNota::itens() const
{
    std::vector<QVariantMap> linhas;
    // Before a note has been opened the item query may be closed, and the result is then an empty
    // list.
    if (!Q_ItemNota.active())
        return linhas;
    for (Q_ItemNota.first(); !Q_ItemNota.eof(); Q_ItemNota.next())
        linhas.push_back(linhaFonteLayoutNota(Q_ItemNota));
    return linhas;
}
