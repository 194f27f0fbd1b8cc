#include "edoc_core/tx2/tx2_pdv.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/tx2/tx2.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/horario_mdfe.h"
#include "platform/core/error.h"

#include <QDate>
#include <QRegularExpression>

#include <utility>

namespace {

// Brand patterns in the order they are tried, the first that matches wins: a name that holds
// another comes before it (ALELO before ELO, HIPERCARD before HIPER), or an ALELO card would go as
// ELO. The misspelt American Express pattern is the one the ERP's card transactions were written with.
const std::pair<const char*, const char*> kBandeiras[] = {
    {"VISA", "01"},       {"MASTERCARD", "02"}, {"AMERICAN%EXPRESS", "03"}, {"AMEREICAN%EXPRESS", "03"}, {"SOROCRED", "04"},
    {"DINERS%CLUB", "05"}, {"ALELO", "10"},     {"ELO", "06"},              {"HIPERCARD", "07"},         {"AURA", "08"},
    {"CABAL", "09"},      {"BANES CARD", "11"}, {"CALCARD", "12"},
    {"CREDZ", "13"},      {"DISCOVER", "14"},   {"GOODCARD", "15"},         {"GREENCARD", "16"},
    {"HIPER", "17"},      {"JCB", "18"},        {"MAIS", "19"},             {"MAXVAN", "20"},
    {"POLICARD", "21"},   {"REDECOMPRAS", "22"}, {"SODEXO", "23"},          {"VALECARD", "24"},
    {"VEROCHEQUE", "25"}, {"VR", "26"},         {"TICKET", "27"},
};

QString casoBandeira(const QString& coluna)
{
    QString sql = QStringLiteral("CASE");
    for (const auto& [nome, codigo] : kBandeiras)
        sql += QStringLiteral(" WHEN UPPER(%1) LIKE '%%2%' THEN '%3'").arg(coluna, QLatin1String(nome), QLatin1String(codigo));
    return sql + QStringLiteral(" ELSE '99' END");
}


// The ICMS groups by the stored code (origin digit first): own ICMS, a reduced base, substitution.
const char* kCstIcmsProprio = "I.ICMS_CST IN ('000', '010', '020', '070', '090')";
const char* kCstReducao = "I.ICMS_CST IN ('020', '051', '070', '090', '900')";
const char* kCstSubstituicao = "I.ICMS_CST IN ('010', '030', '070', '090', '201', '202', '900')";
// IPI groups that carry base, rate and value (the others give only their code).
const char* kCstIpiTributado = "I.IPI_CST IN ('00', '49', '50', '99')";

// The item's ICMS base: the gross amount less the reduction where the code allows one.
// PIS and COFINS carry base, rate and value for the codes 01 and 02 and for every code of the
// "other operations" (49, 99 and the like); by quantity for 03; none for the untaxed 04 to 09
// (05 among them: the layout has no base for it, though it is taxed by substitution).
QString comBasePisCofins(const QString& cst)
{
    return QStringLiteral("(%1 IN ('01', '02') OR %1 NOT IN ('01', '02', '03', '04', '05', '06', '07', '08', '09'))")
        .arg(cst);
}

QString baseIcms()
{
    return QStringLiteral("ROUND(I.QUANTIDADE * I.VALOR_UNITARIO * CASE WHEN %1 THEN 1 - NVL(I.ICMS_REDUCAO_BC, 0) / 100 "
                          "ELSE 1 END, 2)")
        .arg(QLatin1String(kCstReducao));
}

// IPI is an NF-e tax: the point-of-sale NFC-e never carries it.
QString valorIpi()
{
    return QStringLiteral("CASE WHEN :PTIPO_ENVIO = 'NFE' AND %1 THEN ROUND(I.QUANTIDADE * I.VALOR_UNITARIO * "
                          "NVL(I.IPI_ALIQUOTA, 0) / 100, 2) ELSE 0 END")
        .arg(QLatin1String(kCstIpiTributado));
}

QString valor(const QString& expressao)
{
    return QStringLiteral("MERVA_PDV.FORMAT_VALOR_NFCE(%1, 2)").arg(expressao);
}

void abrir(db::Query& q, const QString& sql, const TNFCe& nfce, const OpcoesTx2PDV& o)
{
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    const bool nfe = o.tipoEnvio == TTipoEnvioNFCe::TeNFE;
    if (db::Param* p = q.params().findParam(QStringLiteral("PTIPO_ENVIO")))
        p->setAsString(nfe ? QStringLiteral("NFE") : QStringLiteral("NFCE"));
    if (db::Param* p = q.params().findParam(QStringLiteral("PVERSAO_XML")))
        p->setAsString(nfe ? o.versaoNFe : o.versaoNFCe);
    if (db::Param* p = q.params().findParam(QStringLiteral("AMBIENTE")))
        p->setAsString(o.ambiente.isEmpty() ? QStringLiteral("P") : o.ambiente.left(1));
    q.open();
}

} // namespace

QString sqlBandeiraCartao(const QString& coluna)
{
    return casoBandeira(coluna);
}

QString sqlTagsNFCe()
{
    // Homologation: the recipient's name says the document has no fiscal value.
    return QStringLiteral(
               "SELECT /*PRG#5163*/ :PTIPO_ENVIO || C.CHAVE_ACESSO ID_A03, :PVERSAO_XML VERSAO_A02, "
               "SUBSTR(CE.CODIGO_MUNICIPIO_IBGE, 1, 2) CUF_B02, NVL(C.SENHA_CHAVE_ACESSO, C.ID_CUPOM) CNF_B03, "
               // The nature whose items total the most: its code, a blank and its name.
               "SUBSTR(NAT.CODIGO_NATUREZA_OPERACAO || ' ' || NATN.DESCRICAO, 1, 60) NATOP_B04, "
               // Layout 3.10 still says whether the sale is paid at once (0) or in instalments (1).
               "CASE WHEN :PVERSAO_XML = '3.10' THEN MERVA_PDV.RETORNA_FORMA_PGTO_NFCE(C.ID_CUPOM) END INDPAG_B05, "
               "DECODE(:PTIPO_ENVIO, 'NFE', '55', NVL(M.CODIGO, '65')) MOD_B06, "
               "DECODE(:PTIPO_ENVIO, 'NFE', VE.SERIE, PDV.SERIE_NOTA) SERIE_B07, "
               "DECODE(:PTIPO_ENVIO, 'NFE', C.NUMERO_DOCUMENTO, C.NUMERO_CUPOM) NNF_B08, "
               "CASE WHEN %1 THEN MERVA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) END DHEMI_B09, "
               "CASE WHEN NOT (%1) THEN TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || "
               "TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') END DEMI_B09, "
               "1 TPNF_B11, CASE WHEN %1 THEN 1 END IDDEST_B11A, CE.CODIGO_MUNICIPIO_IBGE CMUNFG_B12, "
               "DECODE(:PTIPO_ENVIO, 'NFE', 1, 4) TPIMP_B21, C.TIPO_EMISSAO_NFCE TPEMIS_B22, "
               "SUBSTR(C.CHAVE_ACESSO, 44, 1) CDV_B23, NVL(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2) TPAMB_B24, "
               "'1' FINNFE_B25, '1' INDFINAL_B25A, '1' INDPRES_B25B, "
               // The intermediary indicator once the note's version 1.10 is in force (presence 1).
               "CASE WHEN MERVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', C.CODIGO_EMPRESA, NVL(M.CODIGO, '65'), 1.10, "
               ":AMBIENTE) <= SYSDATE THEN NVL(CAT.UTILIZA_INTERMEDIADOR, 0) END INDINTERMED_B25C, "
               "0 PROCEMI_B26, 0 VERPROC_B27, "
               // Issued in contingency: when the point of sale entered it and why (the authority
               // refuses a contingency document without them).
               "CASE WHEN NVL(C.TIPO_EMISSAO_NFCE, 1) <> 1 THEN MERVA_PDV.FORMAT_DATE_NFCE(NVL(PDV.CONTINGENCIA_DATA, "
               "C.DATA_EMISSAO)) END DHCONT_B28, "
               "CASE WHEN NVL(C.TIPO_EMISSAO_NFCE, 1) <> 1 THEN SUBSTR(NVL(TRIM(PDV.CONTINGENCIA_MOTIVO), "
               "'Contingência OFFLINE configurada automaticamente pelo sistema'), 1, 256) END XJUST_B29, "
               "LPAD(MERVA_PDV.SO_NUMERO(E.CGC), 14, '0') CNPJ_C02, E.RAZAO_SOCIAL XNOME_C03, E.NOME_FANTASIA XFANT_C04, "
               "E.ENDERECO XLGR_C06, NVL(E.NUMERO, 'SN') NRO_C07, NULL XCPL_C08, E.BAIRRO XBAIRRO_C09, "
               "CE.CODIGO_MUNICIPIO_IBGE CMUN_C10, E.CIDADE XMUN_C11, E.UF UF_C12, MERVA_PDV.SO_NUMERO(E.CEP) CEP_C13, "
               "'1058' CPAIS_C14, 'BRASIL' XPAIS_C15, SUBSTR(LPAD(MERVA_PDV.SO_NUMERO(E.FONE), 12, '0'), 2, 11) FONE_C16, "
               "MERVA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) IE_C17, NVL(PE.REGIME_TRIBUTARIO, 3) CRT_C21, "
               // A rural property with a CNPJ of its own is identified by it.
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' AND NVL(CL.UF, ' ') <> 'EX' THEN "
               "CASE WHEN MERVA_PDV.SO_NUMERO(PR.CNPJ) IS NOT NULL THEN LPAD(MERVA_PDV.SO_NUMERO(PR.CNPJ), 14, '0') "
               "WHEN LENGTH(C.CPF) = 14 THEN C.CPF END END CNPJ_E02, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' AND NVL(CL.UF, ' ') <> 'EX' "
               "AND MERVA_PDV.SO_NUMERO(PR.CNPJ) IS NULL AND LENGTH(C.CPF) < 14 THEN C.CPF END CPF_E03, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "DECODE(NVL(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2), 2, "
               "'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL', CL.RAZAO_SOCIAL) END XNOME_E04, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.ENDERECO ELSE CL.ENDERECO END END XLGR_E06, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "NVL(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.NUMERO ELSE CL.NUMERO END, 'S/N') END NRO_E07, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' AND PR.ID_PROPRIEDADE_RURAL IS NULL "
               "THEN TRIM(CL.COMPLEMENTO) END XCPL_E08, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.BAIRRO ELSE CL.BAIRRO END END XBAIRRO_E09, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CD.CODIGO_MUNICIPIO_IBGE END CMUN_E10, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "INITCAP(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.CIDADE ELSE CL.CIDADE END) END XMUN_E11, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.UF ELSE CL.UF END END UF_E12, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN MERVA_PDV.SO_NUMERO("
               "CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.CEP ELSE CL.CEP END) END CEP_E13, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN '1058' END CPAIS_E14, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN 'BRASIL' END XPAIS_E15, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "SUBSTR(LPAD(MERVA_PDV.SO_NUMERO(CL.FONE), 12, '0'), 2, 11) END FONE_E16, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN "
               "CASE WHEN :PTIPO_ENVIO = 'NFCE' THEN DECODE(:PVERSAO_XML, '3.00', NULL, '9') "
               "WHEN :PVERSAO_XML NOT IN ('3.10', '4.00') THEN NULL "
               "WHEN NVL(CL.UF, ' ') = 'EX' OR LENGTH(C.CPF) < 14 THEN '9' "
               "WHEN TRIM(CL.INSCRICAO_ESTADUAL) IS NULL THEN '2' ELSE '1' END END INDIEDEST_E16A, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' AND UPPER(TRIM(CL.INSCRICAO_ESTADUAL)) NOT IN ('ISENTO', 'ISENTA') "
               "THEN MERVA_PDV.SO_NUMERO(CL.INSCRICAO_ESTADUAL) END IE_E17, "
               "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN TRIM(CL.SUFRAMA) END ISUF_E18, "
               "C.OBSERVACOES INFCPL_Z03, "
               // The relieved ICMS and the poverty fund (none in layout 3.10), then the technical responsible.
               "CASE WHEN :PTIPO_ENVIO = 'NFCE' AND :PVERSAO_XML <> '3.10' THEN MERVA_PDV.FORMAT_VALOR_NFCE("
               "(SELECT NVL(SUM(I.VALOR_DESONERACAO_BENEFICIO), 0) FROM MERVA_PDV.CUPOM_ITEM I "
               "WHERE I.ID_CUPOM = C.ID_CUPOM), 2) END VICMSDESON_W04A, "
               "CASE WHEN :PVERSAO_XML <> '3.10' THEN '0.00' END VFCP_W04H, "
               "MERVA_PDV.SO_NUMERO(PNFE.CNPJ_RESP_TECNICO) CNPJ_ZD02, PNFE.NOME_RESP_TECNICO XCONTATO_ZD04, "
               "PNFE.EMAIL_RESP_TECNICO EMAIL_ZD05, MERVA_PDV.SO_NUMERO(PNFE.FONE_RESP_TECNICO) FONE_ZD06, C.ID_CUPOM "
               "FROM MERVA_PDV.CUPOM C "
               "JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
               "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_FIN.CIDADE CE ON UPPER(CE.DESCRICAO) = UPPER(E.CIDADE) AND CE.UF = E.UF "
               "LEFT JOIN MERVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_PDV.PARAMETROS_VENDA VE ON VE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_PDV.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD "
               "LEFT JOIN MERVA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
               "LEFT JOIN MERVA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL "
               "LEFT JOIN MERVA_FIN.CIDADE CD ON UPPER(CD.DESCRICAO) = UPPER(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL "
               "THEN PR.CIDADE ELSE CL.CIDADE END) AND CD.UF = CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.UF "
               "ELSE CL.UF END "
               "LEFT JOIN MERVA_PDV.PARAMETROS PNFE ON PNFE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_PDV.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO "
               "LEFT JOIN (SELECT I.ID_CUPOM, I.CODIGO_NATUREZA_OPERACAO, ROW_NUMBER() OVER (ORDER BY "
               "SUM(NVL(I.VALOR_TOTAL, 0)) DESC, I.CODIGO_NATUREZA_OPERACAO) ORDEM FROM MERVA_PDV.CUPOM_ITEM I "
               "WHERE I.ID_CUPOM = :P_ID_CUPOM GROUP BY I.ID_CUPOM, I.CODIGO_NATUREZA_OPERACAO) NAT "
               "ON NAT.ID_CUPOM = C.ID_CUPOM AND NAT.ORDEM = 1 "
               "LEFT JOIN MERVA_PDV.NATUREZA_OPERACAO NATN ON NATN.CODIGO_NATUREZA_OPERACAO = NAT.CODIGO_NATUREZA_OPERACAO "
               "WHERE C.ID_CUPOM = :P_ID_CUPOM")
        .arg(QStringLiteral("(:PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML IN ('3.10', '4.00'))"));
}

QString sqlTagsNFCeSomaTotais()
{
    const QString bruto = QStringLiteral("I.QUANTIDADE * I.VALOR_UNITARIO");
    const QString icms = QStringLiteral("(%1 OR I.ICMS_CST = '900')").arg(QLatin1String(kCstIcmsProprio));
    const QString st = QLatin1String(kCstSubstituicao);
    const QString somaBase = QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(icms, baseIcms());
    // A simplified-regime company declares no ICMS base unless an item is taxed under code 900.
    const QString vbc = QStringLiteral("CASE WHEN %1 = 0 OR (MAX(NVL(PE.REGIME_TRIBUTARIO, 3)) = 1 AND "
                                       "MAX(CASE WHEN I.ICMS_CST = '900' THEN 1 ELSE 0 END) = 0) THEN '0.00' ELSE %2 END")
                            .arg(somaBase, valor(somaBase));
    const QString somaSt = QStringLiteral("SUM(CASE WHEN %1 THEN NVL(I.ICMS_ST_VALOR, 0) ELSE 0 END)").arg(st);
    return QStringLiteral(
               "SELECT /*PRG#5163*/ %1 VBC_W03, %2 VICMS_W04, %10 VBCST_W05, %11 VST_W06, "
               "CASE WHEN :PVERSAO_XML <> '3.10' THEN '0.00' END VFCPST_W06A, "
               "CASE WHEN :PVERSAO_XML <> '3.10' THEN '0.00' END VFCPSTRET_W06B, %3 VPROD_W07, "
               "'0.00' VII_W11, %12 VIPI_W12, CASE WHEN :PVERSAO_XML <> '3.10' THEN '0.00' END VIPIDEVOL_W12A, "
               "%4 VPIS_W13, %5 VCOFINS_W14, %6 VOUTRO_W15, %7 VDESC_W10, "
               "%8 VNF_W16, %9 VTOTTRIB_W16A, "
               "MERVA_PDV.FORMAT_VALOR_NFCE(SUM(NVL(I.VALOR_DESONERACAO_BENEFICIO, 0)), 2) VICMSDESON_W04A, "
               "CASE WHEN :PVERSAO_XML <> '3.10' THEN '0.00' END VFCP_W04H, "
               "'0.00' VFRETE_W08, '0.00' VSEG_W09, 9 MODFRETE_X02, I.ID_CUPOM "
               "FROM MERVA_PDV.CUPOM_ITEM I JOIN MERVA_PDV.CUPOM C ON C.ID_CUPOM = I.ID_CUPOM "
               "LEFT JOIN MERVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "WHERE I.ID_CUPOM = :P_ID_CUPOM GROUP BY I.ID_CUPOM")
        .arg(vbc,
             valor(QStringLiteral("SUM(CASE WHEN %1 THEN ROUND(%2 * NVL(I.ICMS_ALIQUOTA, 0) / 100, 2) ELSE 0 END)")
                       .arg(icms, baseIcms())),
             valor(QStringLiteral("SUM(%1)").arg(bruto)),
             valor(QStringLiteral("SUM(CASE WHEN %2 THEN ROUND(%1 * NVL(I.PIS_ALIQUOTA, 0) / 100, 2) "
                                  "WHEN I.PIS_CST = '03' THEN ROUND(I.QUANTIDADE * NVL(I.PIS_ALIQUOTA, 0), 2) ELSE 0 END)")
                       .arg(bruto, comBasePisCofins(QStringLiteral("I.PIS_CST")))),
             valor(QStringLiteral("SUM(CASE WHEN %2 THEN ROUND(%1 * NVL(I.COFINS_ALIQUOTA, 0) "
                                  "/ 100, 2) WHEN I.COFINS_CST = '03' THEN ROUND(I.QUANTIDADE * NVL(I.COFINS_ALIQUOTA, 0), 2) "
                                  "ELSE 0 END)")
                       .arg(bruto, comBasePisCofins(QStringLiteral("I.COFINS_CST")))),
             valor(QStringLiteral("SUM(NVL(I.VALOR_ACRESCIMO, 0))")), valor(QStringLiteral("SUM(NVL(I.VALOR_DESCONTO, 0))")),
             valor(QStringLiteral("SUM(%1 - NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_ACRESCIMO, 0)) + %2 + SUM(%3)")
                       .arg(bruto, somaSt, valorIpi())),
             valor(QStringLiteral("SUM(NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0))")),
             valor(QStringLiteral("SUM(CASE WHEN %1 THEN NVL(I.ICMS_ST_BASE, 0) ELSE 0 END)").arg(st)), valor(somaSt),
             valor(QStringLiteral("SUM(%1)").arg(valorIpi())));
}

QString sqlTagsNFCeItem()
{
    const QString bruto = QStringLiteral("I.QUANTIDADE * I.VALOR_UNITARIO");
    return QStringLiteral(
               "SELECT /*PRG#5163*/ (SELECT COUNT(*) FROM MERVA_PDV.CUPOM_ITEM I2 WHERE I2.ID_CUPOM = I.ID_CUPOM "
               "AND I2.SEQUENCIAL_INS <= I.SEQUENCIAL_INS) NITEM_H02, "
               // Layouts 3.xx leave the bar code blank.
               "CASE WHEN SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN NVL(TRIM(I.CODIGO_BARRA), 'SEM GTIN') END CEAN_I03, "
               "I.CODIGO_PRODUTO CPROD_I02, "
               "CASE WHEN NVL(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2) = 2 AND NOT EXISTS (SELECT 1 FROM MERVA_PDV.CUPOM_ITEM I3 "
               "WHERE I3.ID_CUPOM = I.ID_CUPOM AND I3.SEQUENCIAL_INS < I.SEQUENCIAL_INS) "
               "THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE I.DESCRICAO END XPROD_I04, "
               "DECODE(I.NCM, '99', '99', LPAD(REPLACE(I.NCM, '.', ''), 8, '0')) NCM_I05, "
               "CASE WHEN TRIM(I.CODIGO_CEST) IS NOT NULL THEN LPAD(REPLACE(TRIM(I.CODIGO_CEST), '.', ''), 7, '0') END "
               "CEST_I05C, NULL INDESCALA_I05D, NULL CNPJFAB_I05E, "
               "CASE WHEN SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN TRIM(I.CODIGO_BENEFICIO_ICMS) END CBENEF_I05F, "
               "NULL EXTIPI_I06, I.CODIGO_NATUREZA_OPERACAO CFOP_I08, I.UNIDADE UCOM_I09, MERVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) "
               "QCOM_I10, %1 VUNCOM_I10A, %2 VPROD_I11, "
               "CASE WHEN SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN NVL(TRIM(I.CODIGO_BARRA), 'SEM GTIN') END CEANTRIB_I12, "
               "I.UNIDADE UTRIB_I13, "
               "MERVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) QTRIB_I14, %1 VUNTRIB_I14A, "
               "DECODE(I.ORIGEM, 9, '0', TO_CHAR(I.ORIGEM)) ORIG_N11, "
               "CASE WHEN I.ICMS_CST NOT IN ('101', '102', '201', '202', '500', '900') THEN SUBSTR(I.ICMS_CST, 2, 2) END "
               "CST_N12, "
               "CASE WHEN %9 THEN 3 END MODBC_N13, CASE WHEN %9 THEN %12 END VBC_N15, "
               "CASE WHEN %9 THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 2) END PICMS_N16, CASE WHEN %9 THEN %3 END VICMS_N17, "
               // The point of sale neither charges the poverty fund nor sells with ICMS-ST retained before.
               "NULL VBCFCP_N17A, NULL PFCP_N17B, NULL VFCP_N17C, NULL VBCFCPST_N23A, NULL PFCPST_N23B, "
               "NULL VFCPST_N23D, NULL PST_N26A, NULL VICMSSUBSTITUTO_N26B, NULL VBCFCPSTRET_N27A, "
               "NULL PFCPSTRET_N27B, NULL VFCPSTRET_N27D, "
               // The relieved ICMS and its motive (layout 4): the value for the codes that may relieve, the
               // motive where the value is given and the code or a benefit code allows it.
               "CASE WHEN SUBSTR(:PVERSAO_XML, 1, 1) <> '3' AND NVL(I.VALOR_DESONERACAO_BENEFICIO, 0) > 0 "
               "AND I.ICMS_CST IN ('020', '030', '040', '041', '050', '070', '090', '120', '130', '140', '141', '150', "
               "'170', '190', '220', '230', '240', '241', '250', '270', '290') "
               "THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.VALOR_DESONERACAO_BENEFICIO, 2) END VICMSDESON_N28A, "
               "CASE WHEN SUBSTR(:PVERSAO_XML, 1, 1) <> '3' AND I.VALOR_DESONERACAO_BENEFICIO IS NOT NULL "
               "AND (SUBSTR(I.ICMS_CST, 2, 2) IN ('30', '40', '41', '51') AND SUBSTR(I.ICMS_CST, 1, 1) BETWEEN '0' AND '8' "
               "OR (TRIM(I.CODIGO_BENEFICIO_ICMS) IS NOT NULL AND I.ICMS_MODALIDADE IS NOT NULL)) "
               "THEN I.ICMS_MODALIDADE END MOTDESICMS_N28, "
               // Substitution: base and value as the ERP worked them out, by added value (4) when a margin is given.
               "CASE WHEN %10 THEN DECODE(I.ICMS_ST_MVA, NULL, 6, 4) END MODBCST_N18, "
               "CASE WHEN %10 THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ST_MVA, 2) END PMVAST_N19, "
               "CASE WHEN %10 THEN %13 END VBCST_N21, "
               "CASE WHEN %10 THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.ICMS_ST_ALIQUOTA, 0), 2) END PICMSST_N22, "
               "CASE WHEN %10 THEN %14 END VICMSST_N23, "
               "CASE WHEN %11 THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.ICMS_REDUCAO_BC, 0), 2) END PREDBC_N14, "
               "CASE WHEN I.ICMS_CST IN ('101', '102', '201', '202', '500', '900') THEN I.ICMS_CST END CSOSN_N12A, "
               // The Simples Nacional credit the sale allows, at the item's rate.
               "CASE WHEN I.ICMS_CST IN ('101', '201', '900') AND NVL(I.ICMS_ALIQUOTA, 0) <> 0 "
               "THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.ICMS_ALIQUOTA, 2) END PCREDSN_N29, "
               "CASE WHEN I.ICMS_CST IN ('101', '201', '900') AND NVL(I.ICMS_ALIQUOTA, 0) <> 0 THEN %3 END VCREDICMSSN_N30, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' AND I.IPI_CST IS NOT NULL THEN '999' END CENQ_O06, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' THEN I.IPI_CST END CST_O09, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' AND %15 THEN %2 END VBC_O10, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' AND %15 THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.IPI_ALIQUOTA, 0), 2) END PIPI_O13, "
               "CASE WHEN :PTIPO_ENVIO = 'NFE' AND %15 THEN %16 END VIPI_O14, "
               "I.PIS_CST CST_Q06, CASE WHEN %19 THEN %2 END VBC_Q07, "
               "CASE WHEN %19 THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.PIS_ALIQUOTA, 0), 2) END PPIS_Q08, "
               "CASE WHEN %19 THEN %4 WHEN I.PIS_CST = '03' THEN %17 END VPIS_Q09, "
               "CASE WHEN I.PIS_CST = '03' THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) END QBCPROD_Q10, "
               "CASE WHEN I.PIS_CST = '03' THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.PIS_ALIQUOTA, 0), 4) END VALIQPROD_Q11, "
               "I.COFINS_CST CST_S06, CASE WHEN %20 THEN %2 END VBC_S07, "
               "CASE WHEN %20 THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.COFINS_ALIQUOTA, 0), 2) END PCOFINS_S08, "
               "CASE WHEN I.COFINS_CST = '03' THEN MERVA_PDV.FORMAT_VALOR_NFCE(I.QUANTIDADE, 4) END QBCPROD_S09, "
               "CASE WHEN I.COFINS_CST = '03' THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(I.COFINS_ALIQUOTA, 0), 4) END VALIQPROD_S10, "
               "CASE WHEN %20 THEN %5 WHEN I.COFINS_CST = '03' THEN %18 END VCOFINS_S11, "
               "CASE WHEN NVL(I.VALOR_DESCONTO, 0) <> 0 OR NVL(I.VALOR_ACRESCIMO, 0) <> 0 THEN %6 END VDESC_I17, "
               "CASE WHEN NVL(I.VALOR_DESCONTO, 0) <> 0 OR NVL(I.VALOR_ACRESCIMO, 0) <> 0 THEN %7 END VOUTRO_I17A, "
               "1 INDTOT_I17B, %8 VTOTTRIB_M02, I.ID_CUPOM "
               "FROM MERVA_PDV.CUPOM_ITEM I "
               "JOIN MERVA_PDV.CUPOM C ON C.ID_CUPOM = I.ID_CUPOM "
               "LEFT JOIN MERVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
               "WHERE I.ID_CUPOM = :P_ID_CUPOM ORDER BY I.SEQUENCIAL_INS")
        .arg(valor(QStringLiteral("I.VALOR_UNITARIO")), valor(bruto),
             valor(QStringLiteral("ROUND(%1 * NVL(I.ICMS_ALIQUOTA, 0) / 100, 2)").arg(baseIcms())),
             valor(QStringLiteral("ROUND(%1 * NVL(I.PIS_ALIQUOTA, 0) / 100, 2)").arg(bruto)),
             valor(QStringLiteral("ROUND(%1 * NVL(I.COFINS_ALIQUOTA, 0) / 100, 2)").arg(bruto)),
             valor(QStringLiteral("NVL(I.VALOR_DESCONTO, 0)")), valor(QStringLiteral("NVL(I.VALOR_ACRESCIMO, 0)")),
             valor(QStringLiteral("NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0)")))
        .arg(QLatin1String(kCstIcmsProprio), QLatin1String(kCstSubstituicao), QLatin1String(kCstReducao), valor(baseIcms()),
             valor(QStringLiteral("NVL(I.ICMS_ST_BASE, 0)")), valor(QStringLiteral("NVL(I.ICMS_ST_VALOR, 0)")),
             QLatin1String(kCstIpiTributado), valor(valorIpi()))
        .arg(valor(QStringLiteral("ROUND(I.QUANTIDADE * NVL(I.PIS_ALIQUOTA, 0), 2)")),
             valor(QStringLiteral("ROUND(I.QUANTIDADE * NVL(I.COFINS_ALIQUOTA, 0), 2)")),
             comBasePisCofins(QStringLiteral("I.PIS_CST")), comBasePisCofins(QStringLiteral("I.COFINS_CST")));
}

QString sqlRecebimentoEfetivo(const QString& recebimento)
{
    return QStringLiteral(
               "(NVL(%1.ORIGEM, 'M') = 'M' OR (%1.ORIGEM = 'T' AND EXISTS (SELECT 1 FROM MERVA_PDV.TEF_OPERACAO TC "
               "WHERE TC.ID_CUPOM_RECEBIMENTO = %1.ID_CUPOM_RECEBIMENTO AND TC.TEF_TIPO = 'CRT') "
               "AND NOT EXISTS (SELECT 1 FROM MERVA_PDV.TEF_OPERACAO TN "
               "WHERE TN.ID_CUPOM_RECEBIMENTO = %1.ID_CUPOM_RECEBIMENTO AND TN.TEF_TIPO = 'CNC')))")
        .arg(recebimento);
}

QString sqlParteNFCe()
{
    // Cash carries the change from layout 4 on, the change itself too when there is none. Card
    // payments made at the terminal count only with the terminal's sale and without its
    // cancellation, and come first; a card typed at the till is a payment form of card kind (3),
    // credit or debit alike. The operator's CNPJ is its entity's: the receipt's operator, else the
    // network's operator named as the terminal printed the card's administrator, else the
    // network's last operator.
    const QString cartao = QStringLiteral("(R.ORIGEM = 'T' OR F.TIPO_PAGAMENTO = 3)");
    return QStringLiteral(
               "SELECT /*PRG#5163*/ F.CODIGO_FORMA_PGTO_SEFAZ TPAG_YA02, "
               "CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '99' AND :PV120 = 1 "
               "THEN NVL(TRIM(C.DESC_MEIO_PAGAMENTO_SEFAZ), F.DESCRICAO) END XPAG_YA02A, "
               "MERVA_PDV.FORMAT_VALOR_NFCE(R.VALOR + CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' "
               "AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN NVL(C.VALOR_TROCO, 0) ELSE 0 END, 2) VPAG_YA03, "
               "CASE WHEN R.ORIGEM = 'T' THEN 1 WHEN F.CODIGO_FORMA_PGTO_SEFAZ IN ('03', '04') THEN 2 END TPINTEGRA_YA04A, "
               "CASE WHEN :PV110 = 1 AND :ENVIOU_B25C = '1' AND :CNPJ_INTERMED IS NOT NULL THEN :CNPJ_INTERMED "
               "WHEN :PV110 = 1 AND %2 THEN (SELECT MERVA_PDV.SO_NUMERO(E.CPF_CNPJ) FROM MERVA_VEN.ENTIDADE E "
               "WHERE E.ID_ENTIDADE = COALESCE(CP.ID_ENTIDADE, "
               "(SELECT MAX(O.ID_ENTIDADE) FROM MERVA_PDV.CARTAO_OPERADORA O WHERE O.REDE = R.REDE_CARTAO "
               "AND R.NOME_ADM_CARTAO IS NOT NULL AND INSTR(O.DESCRICAO, R.NOME_ADM_CARTAO) > 0), "
               "(SELECT MAX(O.ID_CARTAO_OPERADORA) FROM MERVA_PDV.CARTAO_OPERADORA O WHERE O.REDE = R.REDE_CARTAO))) "
               "END CNPJ_YA05, "
               "CASE WHEN %2 THEN %1 END TBAND_YA06, "
               "CASE WHEN %2 THEN R.PROTOCOLO_AUTORIZACAO END CAUT_YA07, "
               "CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' "
               "THEN MERVA_PDV.FORMAT_VALOR_NFCE(NVL(C.VALOR_TROCO, 0), 2) END VTROCO_YA09, "
               "C.ID_CUPOM "
               "FROM MERVA_PDV.CUPOM_RECEBIMENTO R "
               "JOIN MERVA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM "
               "JOIN MERVA_PDV.FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PGTO = R.CODIGO_FORMA_PGTO "
               "LEFT JOIN MERVA_PDV.CARTAO_OPERADORA CP ON CP.ID_CARTAO_OPERADORA = R.ID_CARTAO_OPERADORA "
               "WHERE R.ID_CUPOM = :P_ID_CUPOM AND %3 "
               "ORDER BY CASE WHEN R.ORIGEM = 'T' THEN 0 ELSE 1 END, R.ID_CUPOM_RECEBIMENTO")
        .arg(casoBandeira(QStringLiteral("NVL(CP.DESCRICAO, R.NOME_ADM_CARTAO)")), cartao,
             sqlRecebimentoEfetivo(QStringLiteral("R")));
}

void incluirPagamentosNFCe(QStringList& l, const TNFCe& nfce, const OpcoesTx2PDV& o, IExibirLog* mmFita)
{
    const QString conexao = aliasConexaoPDV();
    db::Query cupom(nullptr, conexao);
    cupom.setSqlText(QStringLiteral(
        "SELECT /*PRG#5163*/ CAT.CNPJ_INTERMEDIADOR, CAT.IDENTIFICACAO_PERFIL, "
        "TO_CHAR(MERVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', C.CODIGO_EMPRESA, NVL(M.CODIGO, '65'), 1, :AMBIENTE), "
        "'DD/MM/YYYY') V100, "
        "CASE WHEN MERVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', C.CODIGO_EMPRESA, NVL(M.CODIGO, '65'), 1, :AMBIENTE) "
        "<= SYSDATE THEN 1 ELSE 0 END PV100, "
        "CASE WHEN MERVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', C.CODIGO_EMPRESA, NVL(M.CODIGO, '65'), 1.10, :AMBIENTE) "
        "<= SYSDATE THEN 1 ELSE 0 END PV110, "
        "CASE WHEN MERVA_PDV.DATAVIGENCIANOTATECNICA('2020.006', C.CODIGO_EMPRESA, NVL(M.CODIGO, '65'), 1.20, :AMBIENTE) "
        "<= SYSDATE THEN 1 ELSE 0 END PV120 "
        "FROM MERVA_PDV.CUPOM C "
        "LEFT JOIN MERVA_PDV.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD "
        "LEFT JOIN MERVA_PDV.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO "
        "WHERE C.ID_CUPOM = :P_ID_CUPOM"));
    cupom.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    cupom.paramByName(QStringLiteral("AMBIENTE")).setAsString(o.ambiente.isEmpty() ? QStringLiteral("P") : o.ambiente.left(1));
    cupom.open();
    const QDate vigencia = QDate::fromString(cupom.fieldByName(QStringLiteral("V100")).asString(), QStringLiteral("dd/MM/yyyy"));
    const bool vigente = cupom.fieldByName(QStringLiteral("PV100")).asInteger() == 1;
    const QString cnpjIntermediador = cupom.fieldByName(QStringLiteral("CNPJ_INTERMEDIADOR")).asString();

    // The intermediary indicator the header wrote stays only once the note is in force.
    qsizetype linhaIndicador = -1;
    for (qsizetype i = 0; i < l.size() && linhaIndicador < 0; ++i)
        if (l.at(i).startsWith(QLatin1String("INDINTERMED_B25C="), Qt::CaseInsensitive))
            linhaIndicador = i;
    QString enviou = linhaIndicador >= 0 && l.at(linhaIndicador).section(QLatin1Char('='), 1) == QLatin1String("1")
                         ? QStringLiteral("1")
                         : QStringLiteral("0");
    const bool emVigor = vigente && vigencia > QDate(2021, 1, 1);
    if (!emVigor) {
        if (linhaIndicador >= 0)
            l.removeAt(linhaIndicador);
        enviou = QStringLiteral("0");
    }

    db::Query pagamentos(nullptr, conexao);
    pagamentos.setSqlText(sqlParteNFCe());
    pagamentos.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    pagamentos.paramByName(QStringLiteral("PVERSAO_XML")).setAsString(
        o.tipoEnvio == TTipoEnvioNFCe::TeNFE ? o.versaoNFe : o.versaoNFCe);
    pagamentos.paramByName(QStringLiteral("ENVIOU_B25C")).setAsString(enviou);
    pagamentos.paramByName(QStringLiteral("CNPJ_INTERMED")).setAsString(cnpjIntermediador);
    pagamentos.paramByName(QStringLiteral("PV110")).setAsInteger(cupom.fieldByName(QStringLiteral("PV110")).asInteger());
    pagamentos.paramByName(QStringLiteral("PV120")).setAsInteger(cupom.fieldByName(QStringLiteral("PV120")).asInteger());
    pagamentos.open();
    static const QStringList novosMeios{QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"),
                                        QStringLiteral("19")};
    if (!pagamentos.isEmpty() && novosMeios.contains(pagamentos.fieldByName(QStringLiteral("TPAG_YA02")).asString()) &&
        !vigente) {
        if (mmFita)
            mmFita->exibirLog(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                                             "válidos a partir do dia %1 para o ambiente de %2.")
                                  .arg(vigencia.toString(QStringLiteral("dd/MM/yyyy")), o.ambiente),
                              QColor(255, 0, 0));
        throw platform::Abort();
    }
    for (; !pagamentos.eof(); pagamentos.next()) {
        l << QStringLiteral("INCLUIRPARTE=YA");
        incluirCamposTX2(l, pagamentos);
        l << QStringLiteral("SALVARPARTE=YA");
    }
    if (enviou == QLatin1String("1") && !cnpjIntermediador.isEmpty()) {
        l << QStringLiteral("INCLUIRPARTE=YB") << QStringLiteral("CNPJ_YB02=") + cnpjIntermediador;
        const QString perfil = cupom.fieldByName(QStringLiteral("IDENTIFICACAO_PERFIL")).asString();
        if (!perfil.isEmpty())
            l << QStringLiteral("idCadIntTran_YB03=") + perfil;
        l << QStringLiteral("SALVARPARTE=YB");
    }
}

namespace {

// The issue time of a coupon (and the moment it entered contingency), as of every document the
// kit writes: the real instant of the database's reading, in the zone of the emitter's state (the
// key's state), with its offset.
void escreverHorariosNoFusoDoEstado(QStringList& linhas, const TNFCe& nfce, const QString& conexao)
{
    db::Query horarios(nullptr, conexao);
    horarios.setSqlText(QStringLiteral(
        "SELECT /*PRG#5163*/ C.DATA_EMISSAO, NVL(PDV.CONTINGENCIA_DATA, C.DATA_EMISSAO) DATA_CONTINGENCIA, E.UF, "
        "E.FUSO_HORARIO FROM MERVA_PDV.CUPOM C "
        "LEFT JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
        "LEFT JOIN MERVA_MAT.ESTADO E ON E.CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(C.CHAVE_ACESSO, 1, 2)) "
        "WHERE C.ID_CUPOM = :P_ID_CUPOM"));
    horarios.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    horarios.open();
    if (horarios.isEmpty())
        return;
    const QString fuso = horarios.fieldByName(QStringLiteral("FUSO_HORARIO")).asString();
    const QString uf = horarios.fieldByName(QStringLiteral("UF")).asString();
    for (const auto& [chave, coluna] : {std::pair{QStringLiteral("DHEMI_B09="), QStringLiteral("DATA_EMISSAO")},
                                        std::pair{QStringLiteral("DHCONT_B28="), QStringLiteral("DATA_CONTINGENCIA")}}) {
        const qsizetype linha = linhas.indexOf(QRegularExpression(QLatin1Char('^') + chave + QStringLiteral(".+")));
        if (linha >= 0 && !horarios.fieldByName(coluna).isNull())
            linhas[linha] = chave + dataHoraDoEstado(horarios.fieldByName(coluna).asDateTime(), fuso, uf);
    }
}

} // namespace

void gerarNFCe(TNFCe& nfce, const OpcoesTx2PDV& o, IExibirLog* mmFita)
{
    const QString conexao = aliasConexaoPDV();
    const bool nfe = o.tipoEnvio == TTipoEnvioNFCe::TeNFE;
    QStringList l{QStringLiteral("INCLUIR")};
    db::Query cabecalho(nullptr, conexao);
    abrir(cabecalho, sqlTagsNFCe(), nfce, o);
    if (!cabecalho.isEmpty())
        incluirCamposTX2(l, cabecalho);
    escreverHorariosNoFusoDoEstado(l, nfce, conexao);
    db::Query totais(nullptr, conexao);
    abrir(totais, sqlTagsNFCeSomaTotais(), nfce, o);
    if (!totais.isEmpty())
        incluirCamposTX2(l, totais);
    db::Query itens(nullptr, conexao);
    abrir(itens, sqlTagsNFCeItem(), nfce, o);
    for (; !itens.eof(); itens.next()) {
        l << QStringLiteral("INCLUIRITEM");
        incluirCamposTX2(l, itens);
        l << QStringLiteral("SALVARITEM");
    }
    if (!nfe || o.versaoNFe == QLatin1String("4.00"))
        incluirPagamentosNFCe(l, nfce, o, mmFita);
    if (!nfe && o.formaImpressao == QLatin1String("E") && !o.impressora.trimmed().isEmpty())
        l << QStringLiteral("Impressora=") + o.impressora;

    db::Query cupom(nullptr, conexao);
    cupom.setSqlText(QStringLiteral("SELECT /*PRG#5163*/ EMAIL, VALOR_TROCO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"));
    cupom.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    cupom.open();
    const QString email = cupom.isEmpty() ? QString() : cupom.fieldByName(QStringLiteral("EMAIL")).asString().trimmed();
    if (!email.isEmpty()) {
        l << QStringLiteral("EmailDestinatario=") + email
          << (nfe ? QStringLiteral("Assunto= Você recebeu uma NF-e!") : QStringLiteral("Assunto= Você recebeu uma NFC-e!"))
          << (nfe ? QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e")
                  : QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e"))
          << QStringLiteral("AnexaPDF=1");
    }
    l << QStringLiteral("SALVAR");
    if (nfe && o.versaoNFe == QLatin1String("3.10") && !cupom.isEmpty())
        l << QStringLiteral("ValorTroco=") + QString::number(cupom.fieldByName(QStringLiteral("VALOR_TROCO")).asFloat(), 'f', 2);
    nfce.NFCe = l;
}
