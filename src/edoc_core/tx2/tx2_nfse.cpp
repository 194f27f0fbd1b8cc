#include "edoc_core/tx2/tx2_nfse.h"

#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/tx2/tx2.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

// The preference row of the user: the printer line when the server prints.
void incluirImpressoraNFSe(QStringList& linhas, const QString& usuario)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#5162*/ UTILIZA_IMPRESSAO_EDOC, IMPRESSORA "
                                "FROM MERVA.USUARIO_PREFERENCIAS WHERE USUARIO = :USUARIO"));
    q.paramByName(QStringLiteral("USUARIO")).setAsString(usuario.trimmed().toUpper());
    q.open();
    if (q.isEmpty())
        return;
    const db::Field& uso = q.fieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"));
    if (!uso.isNull() && (uso.asInteger() == 0 || uso.asInteger() == 1))
        return;
    const QString impressora = q.fieldByName(QStringLiteral("IMPRESSORA")).asString();
    if (!impressora.trimmed().isEmpty())
        linhas.append(QStringLiteral("IMPRESSORA=") + impressora);
}

void abrirPorNota(db::Query& q, const QString& sql, int id_nota)
{
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsInteger(id_nota);
}

} // namespace

bool cidadeLayoutProprioNFSe(const QString& cidade)
{
    // Letter case aside: a city stored as "Birigui" is Birigui, and its RPS must not come out of the
    // general layout's query, which leaves that city out.
    return cidade.trimmed().compare(kCidadeLayoutProprio, Qt::CaseInsensitive) == 0;
}

QStringList cabecalhoLoteNFSe(const QString& cidade)
{
    QStringList linhas{QStringLiteral("formato=tx2")};
    if (!cidadeLayoutProprioNFSe(cidade))
        linhas.append(QStringLiteral("padrao=TecnoNFSe"));
    linhas.append(QStringLiteral("nomecidade=") + cidade);
    return linhas;
}

QString sqlDadosImpressaoNFSe()
{
    return QStringLiteral(
        "SELECT /*PRG#5163*/ 'NumeroFatura=' || MAX(T.NUMERO_TITULO) || '|ValorTotalLiquido=' || "
        "TO_CHAR(SUM(T.VALOR), 'FM9999999990.00') || '|DataVencimentoFatura=' || "
        "DECODE(COUNT(*), 1, TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY'), 'Parcelado') || "
        "'|PrestacaoServ=xxxxx|ValorExtenso=' || TRIM(MERVA.EXTENSO(SUM(T.VALOR))) || "
        "'|EndCobranca=' || MAX(NVL(C.ENDERECO_COBRANCA, C.ENDERECO)) DADOSIMPRESSAO "
        "FROM MERVA_MAT.NOTA_SAIDA NS "
        "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
        "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "LEFT JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
        "WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "HAVING COUNT(*) > 0");
}

QString sqlTagsNFSe()
{
    return QStringLiteral(
        "SELECT /*PRG#5164*/ N.NUMERO_DOCUMENTO NUMERORPS, N.SERIE SERIERPS, "
        "TO_CHAR(N.DATA_EMISSAO, 'YYYY-MM-DD') DATAEMISSAO, 6 TIPOTRIBUTACAO, "
        "CE.CODIGO_MUNICIPIO_IBGE CODIGOCIDADEPRESTACAO, D.NOME RAZAOSOCIALTOMADOR, D.ENDERECO ENDERECOTOMADOR, "
        "D.NUMERO NUMEROTOMADOR, D.CIDADE DESCRICAOCIDADETOMADOR, CD.CODIGO_MUNICIPIO_IBGE CODIGOCIDADETOMADOR, "
        "D.UF UFTOMADOR, 'BRASIL' PAISTOMADOR, MERVA.SO_NUMERO(D.FONE) TELEFONETOMADOR, "
        "MERVA.SO_NUMERO(D.CEP) CEPTOMADOR, D.BAIRRO BAIRROTOMADOR, MERVA.SO_NUMERO(D.CPF_CNPJ) CPFCNPJTOMADOR, "
        "D.INSCRICAO_ESTADUAL INSCRICAOESTADUALTOMADOR, "
        "DECODE(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2), 2, '555555', E.INSCRICAO_MUNICIPAL) "
        "INSCRICAOMUNICIPALPRESTADOR, E.RAZAO_SOCIAL RAZAOSOCIALPRESTADOR, "
        "(SELECT MAX(I.CODIGO_ATIVIDADE) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "CODIGOTRIBUTACAOMUNICIPIO, NULL INSCRICAOMUNICIPALTOMADOR, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_PIS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORPIS, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_COFINS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORCOFINS, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_CSLL, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORCSLL, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_IR, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORIR, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_INSS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORINSS, "
        "(SELECT SUM(I.QUANTIDADE) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "QUANTIDADESERVICOS, "
        "(SELECT MAX(I.DESCRICAO) FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "DISCRIMINACAOSERVICO, "
        "(SELECT TO_CHAR(MAX(I.VALOR_UNITARIO), 'FM9999999990.00') FROM MERVA_NFE.ITEM_NOTA I "
        "WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALORUNITARIOSERVICO, "
        "(SELECT TO_CHAR(MAX(I.ALIQUOTA_ISS), 'FM990.00') FROM MERVA_NFE.ITEM_NOTA I "
        "WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) ALIQUOTAISS, "
        "2 ISSRETIDO, N.ID_NOTA_FISCAL IDINTEGRACAO, "
        ":DADOSIMPRESSAO || '|Observacao=' || "
        "(SELECT MAX(NS.OBSERVACOES_CORPO) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "DADOSIMPRESSAO, N.ID_NOTA_FISCAL "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_FIN.CIDADE CE ON UPPER(CE.DESCRICAO) = UPPER(E.CIDADE) AND CE.UF = E.UF "
        "LEFT JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
        "LEFT JOIN MERVA_FIN.CIDADE CD ON CD.ID_CIDADE = D.ID_CIDADE "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
}

QString sqlTagsNFSeBirigui()
{
    return QStringLiteral(
        "SELECT /*PRG#5165*/ N.NUMERO_DOCUMENTO NUMERORT, N.SERIE CODIGOSERIERT, "
        "TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') DATAEMISSAORT, 0 NUMERONFD, N.SERIE CODSERIEDOCUMENTO, "
        "(SELECT MAX(I.CODIGO_NATUREZA_OPERACAO) FROM MERVA_NFE.ITEM_NOTA I "
        "WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) CODNATUREZAOPERACAO, "
        "CE.CODIGO_MUNICIPIO_IBGE CODIGOCIDADE, "
        "DECODE(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2), 2, '555555', E.INSCRICAO_MUNICIPAL) "
        "INSCRICAOMUNICIPALEMISSOR, TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') DATAEMISSAO, "
        "D.NOME RAZAOTOMADOR, D.NOME NOMEFANTASIATOMADOR, D.ENDERECO ENDERECOTOMADOR, "
        "D.NUMERO NUMEROENDERECOTOMADOR, D.CIDADE CIDADETOMADOR, D.UF ESTADOTOMADOR, 'BRASIL' PAISTOMADOR, "
        "MERVA.SO_NUMERO(D.FONE) FONETOMADOR, MERVA.SO_NUMERO(D.FONE) FAXTOMADOR, "
        "MERVA.SO_NUMERO(D.CEP) CEPTOMADOR, D.BAIRRO BAIRROTOMADOR, E.EMAIL_FINANCEIRO EMAILTOMADOR, "
        "DECODE(D.TIPO_ENTIDADE, 'F', 'F', 'J') TPPESSOA, MERVA.SO_NUMERO(D.CPF_CNPJ) CPFCNPJTOMADOR, "
        "D.INSCRICAO_ESTADUAL INSCRICAOESTADUALTOMADOR, NULL INSCRICAOMUNICIPALTOMADOR, "
        "(SELECT MAX(NS.OBSERVACOES_CORPO) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
        "OBSERVACAO, '' RAZAOTRANSPORTADORA, '' CPFCNPJTRANSPORTADORA, '' ENDERECOTRANSPORTADORA, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_PIS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) PIS, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_COFINS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) COFINS, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_CSLL, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) CSLL, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_IR, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) IRRF, "
        "(SELECT TO_CHAR(ROUND(SUM(NVL(I.VALOR_TOTAL, 0) * NVL(I.ALIQUOTA_INSS, 0) / 100), 2), 'FM9999999990.00') "
        "FROM MERVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) INSS, "
        "'' DESCDEDUCOESCONSTRUCAO, 0 TOTALDEDUCOESCONSTRUCAO, 'True' TRIBUTADONOMUNICIPIO, "
        ":DADOSIMPRESSAO DADOSIMPRESSAO, N.ID_NOTA_FISCAL IDINTEGRACAO, N.ID_NOTA_FISCAL "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_FIN.CIDADE CE ON UPPER(CE.DESCRICAO) = UPPER(E.CIDADE) AND CE.UF = E.UF "
        "LEFT JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
}

QString sqlFaturaNFSe()
{
    return QStringLiteral(
        "SELECT /*PRG#5166*/ TO_CHAR(T.VALOR, 'FM9999999990.00') VALOR, T.NUMERO_TITULO, "
        "TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO, "
        "(SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS2 "
        "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R2 ON R2.SEQUENCIAL_NOTA_SAIDA = NS2.SEQUENCIAL_NOTA_SAIDA "
        "WHERE NS2.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) CONT "
        "FROM MERVA_MAT.NOTA_SAIDA NS "
        "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
        "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
        "WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO");
}

QString sqlItensNFSeBirigui()
{
    return QStringLiteral(
        "SELECT /*PRG#5167*/ TO_CHAR(I.QUANTIDADE, 'FM9999999990.00') QUANTIDADE, I.DESCRICAO DESCRICAO, "
        "I.CODIGO_ATIVIDADE CODATIVIDADE, TO_CHAR(I.VALOR_UNITARIO, 'FM9999999990.00') VALORUNITARIO, "
        "TO_CHAR(NVL(I.ALIQUOTA_ISS, 0), 'FM990.00') ALIQUOTA, 'False' IMPOSTORETIDO, I.ID_ITEM_NOTA "
        "FROM MERVA_NFE.ITEM_NOTA I "
        "WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
        "ORDER BY I.ID_ITEM_NOTA");
}

void gerarNFSe(TNFe& nfe, const QString& cidade, const QString& usuario)
{
    QStringList linhas{QStringLiteral("INCLUIRRPS")};
    db::Query dados;
    abrirPorNota(dados, sqlDadosImpressaoNFSe(), nfe.id_nota);
    dados.open();
    const QVariant impressao = dados.isEmpty() ? QVariant() : dados.fieldByName(QStringLiteral("DADOSIMPRESSAO")).value();
    const bool proprio = cidadeLayoutProprioNFSe(cidade);

    db::Query tags;
    abrirPorNota(tags, proprio ? sqlTagsNFSeBirigui() : sqlTagsNFSe(), nfe.id_nota);
    // The generic layout needs a text to join the observation to: a blank stands for none.
    const QString semDados = proprio ? QString() : QStringLiteral(" ");
    const QString textoImpressao = impressao.isNull() ? semDados : impressao.toString();
    if (textoImpressao.isNull())
        tags.paramByName(QStringLiteral("DADOSIMPRESSAO")).clear();
    else
        tags.paramByName(QStringLiteral("DADOSIMPRESSAO")).setAsString(textoImpressao);
    tags.open();
    if (!tags.isEmpty())
        incluirCamposTX2(linhas, tags);
    incluirImpressoraNFSe(linhas, usuario);

    nfe.NFe = linhas;
    if (proprio) {
        nfe.NFe.append(QStringLiteral("SALVARRPS"));
        db::Query faturas;
        abrirPorNota(faturas, sqlFaturaNFSe(), nfe.id_nota);
        faturas.open();
        if (!faturas.isEmpty() && faturas.fieldByName(QStringLiteral("CONT")).asInteger() > 1) {
            for (faturas.first(); !faturas.eof(); faturas.next()) {
                nfe.NFe << QStringLiteral("INCLUIRFATURA")
                        << QStringLiteral("NumFatura=") + faturas.fieldByName(QStringLiteral("NUMERO_TITULO")).asString()
                        << QStringLiteral("VencimentoFatura=") +
                               faturas.fieldByName(QStringLiteral("DATA_VENCIMENTO")).asString()
                        << QStringLiteral("ValorFatura=") + faturas.fieldByName(QStringLiteral("VALOR")).asString()
                        << QStringLiteral("SALVARFATURA");
            }
        }
        db::Query itens;
        abrirPorNota(itens, sqlItensNFSeBirigui(), nfe.id_nota);
        itens.open();
        for (; !itens.eof(); itens.next()) {
            nfe.NFe.append(QStringLiteral("INCLUIRSERVICO"));
            incluirCamposTX2(nfe.NFe, itens);
            nfe.NFe.append(QStringLiteral("SALVARSERVICO"));
        }
        incluirEmailNFSeTX2(nfe);
    } else {
        incluirEmailNFSeTX2(nfe);
        nfe.NFe.append(QStringLiteral("SALVARRPS"));
    }
    gravarTX2NFe(nfe);
}
