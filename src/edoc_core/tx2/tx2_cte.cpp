#include "edoc_core/tx2/tx2_cte.h"

#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/tx2/tx2.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

// Decimal values go out with a point and fixed decimals whatever the session's NLS; dates as text
// (the trailing blank, trimmed by the TX2 writer, keeps a date-shaped value a text).
#define CTE_DUAS_CASAS(coluna) "TO_CHAR(" coluna ", 'FM999999999990.00')"
#define CTE_QUATRO_CASAS(coluna) "TO_CHAR(" coluna ", 'FM999999999990.0000')"
#define CTE_DATA(coluna) "TO_CHAR(" coluna ", 'YYYY-MM-DD') || ' '"
// The three layouts: 3.00 and 4.00 by name, 2.00 any other value.
#define CTE_V4 "V.VERSAO_MODAL = '4.00'"
#define CTE_V34 "V.VERSAO_MODAL IN ('3.00', '4.00')"
#define CTE_V2 "NVL(V.VERSAO_MODAL, '-') NOT IN ('3.00', '4.00')"
#define CTE_HOMOLOGACAO "NVL(V.TIPO_AMBIENTE, 2) <> 1"
#define CTE_TEXTO_HOMOLOGACAO "'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'"
// A party's name: in homologation the layout's text (2.00 and 3.00) or the sender's name (4.00).
#define CTE_NOME(coluna)                                                                                  \
    "CASE WHEN " coluna " IS NULL THEN NULL WHEN " CTE_HOMOLOGACAO " AND " CTE_V4                          \
    " THEN V.REMETENTE_RAZAO_SOCIAL WHEN " CTE_HOMOLOGACAO " THEN " CTE_TEXTO_HOMOLOGACAO " ELSE " coluna " END"
#define CTE_ICMS(cst) "CASE WHEN NVL(V.ICMS_SIMPLES_NACIONAL, 0) <> 1 AND V.ICMS_CST IN (" cst ") THEN "
#define CTE_DESONERACAO(cst)                                                                               \
    "CASE WHEN " CTE_V34 " AND NVL(V.ICMS_SIMPLES_NACIONAL, 0) <> 1 AND V.ICMS_CST IN (" cst ") THEN "
#define CTE_NORMAL_OU_SUBSTITUTO "NVL(V.TIPO_CTE, 0) IN (0, 3)"
// A substitute CT-e whose taker, an ICMS payer, gives the data of its own paper document.
#define CTE_SUB_DOCUMENTO_TOMADOR "CASE WHEN V.TIPO_CTE = 3 AND V.CTESUB_TOMADOR_ICMS = 1 AND V.CTESUB_INF_NFE_CTE_TOMADOR = 1 THEN "
// The pickup place of layout 2.00 when it is not the sender's: of the CT-e, of a paper note.
#define CTE_RETIRADA "CASE WHEN " CTE_V2 " AND V.RETIRADA_DIFERENTE = 1 THEN "
#define CTE_RETIRADA_DOCUMENTO                                                                             \
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' AND D.RETIRADA_DIFERENTE = 1 AND "                              \
    "NVL(C.VERSAO_MODAL, '-') NOT IN ('3.00', '4.00') THEN "
#define CTE_DIFAL "CASE WHEN NVL(V.DIFA_ALIQUOTA_UF_DESTINO, 0) > 0 THEN "
// The taker role's party's state registration.
#define CTE_IE_TOMADOR                                                                                     \
    "DECODE(V.TOMADOR_PAPEL, 0, V.REMETENTE_INSCRICAO_ESTADUAL, 1, V.EXPEDIDOR_INSCRICAO_ESTADUAL, 2, "      \
    "V.RECEBEDOR_INSCRICAO_ESTADUAL, 3, V.DESTINATARIO_INSCRI_ESTADUAL, V.TOMADOR_INSCRICAO_ESTADUAL)"
#define CTE_TOMA4(coluna) "CASE WHEN V.TOMADOR_PAPEL = 4 THEN " coluna " END"

const QString kSqlTagsCTe = QStringLiteral(
    "SELECT /*PRG#5101*/ CASE WHEN " CTE_V34 " THEN V.VERSAO_MODAL ELSE '2.00' END versao_2, "
    "'CTe' || V.CHAVE_ACESSO id_3, V.EMITENTE_UF_CODIGO_IBGE cUF_5, V.CCT cCT_6, V.CFOP CFOP_7, "
    "V.CFOP_DESCRICAO natOp_8, CASE WHEN " CTE_V2 " THEN V.FORMA_PAGAMENTO END forpag_9, "
    "NVL(V.MODELO_DOCUMENTO_FISCAL, '57') mod_10, V.SERIE serie_11, V.NUMERO_DOCUMENTO nCT_12, "
    "CASE WHEN " CTE_V34 " THEN :DH_EMI ELSE SUBSTR(:DH_EMI, 1, 19) END dhEmi_13, "
    "NVL(V.TIPO_IMPRESSAO, 1) tpImp_14, :TP_EMIS tpEmis_15, V.CHAVE_ACESSO_DV cDV_16, "
    "NVL(V.TIPO_AMBIENTE, 2) tpAmb_17, NVL(V.TIPO_CTE, 0) tpCTE_18, "
    "CASE WHEN V.VERSAO_MODAL = '3.00' AND V.TIPO_CTE = 1 THEN V.CHAVE_ACESSO_COMPLEMENTO END chCTE_1414, "
    "NVL(V.PROCESSO_EMISSAO_CTE, 0) procEmi_19, V.PROCESSO_EMISSAO_CTE_VERSAO verProc_20, "
    "CASE WHEN " CTE_V2 " THEN V.CHAVE_ACESSO_REFERENCIADO END RefCTE_21, "
    "V.EMITENTE_CIDADE_CODIGO_IBGE cMunEnv_672, V.EMITENTE_CIDADE xMunEnv_673, V.EMITENTE_UF UFEnv_674, "
    "NVL(V.MODAL, '01') modal_25, NVL(V.TIPO_SERVICO, 0) tpServ_26, V.CIDADE_INI_CMUN cMunIni_27, "
    "V.CIDADE_INI_XMUN xMunIni_28, V.CIDADE_INI_UF UFini_29, V.CIDADE_FIM_CMUN cMunFim_30, "
    "V.CIDADE_FIM_XMUN xMunFim_31, V.CIDADE_FIM_UF UFFim_32, NVL(V.RETIRA, 1) retira_33, "
    "CASE WHEN " CTE_V34 " THEN CASE WHEN V.TOMADOR_NAO_CONTRIBUINTE = 1 THEN 9 "
    "WHEN UPPER(" CTE_IE_TOMADOR ") = 'ISENTO' THEN 2 ELSE 1 END END indIEToma_1406, "
    // The taker: its role 0 to 3, or 4 with its own register.
    "CASE WHEN V.TOMADOR_PAPEL BETWEEN 0 AND 3 THEN V.TOMADOR_PAPEL END toma_36, "
    "CASE WHEN V.TOMADOR_PAPEL = 4 THEN 4 END toma_38, " CTE_TOMA4("V.TOMADOR_CNPJ_D") " cnpj_39, "
    CTE_TOMA4("V.TOMADOR_CPF_D") " cpf_40, " CTE_TOMA4("V.TOMADOR_INSCRICAO_ESTADUAL") " IE_41, "
    CTE_TOMA4("V.TOMADOR_RAZAO_SOCIAL") " xNome_42, " CTE_TOMA4("V.TOMADOR_NOME_FANTASIA") " xFant_43, "
    CTE_TOMA4("V.TOMADOR_FONE") " fone_44, " CTE_TOMA4("V.TOMADOR_LOGRADOURO") " xlgr_46, "
    CTE_TOMA4("V.TOMADOR_NUMERO") " nro_47, " CTE_TOMA4("V.TOMADOR_COMPLEMENTO") " xcpl_48, "
    CTE_TOMA4("V.TOMADOR_BAIRRO") " xBairro_49, " CTE_TOMA4("V.TOMADOR_CIDADE_CODIGO_IBGE") " cMun_50, "
    CTE_TOMA4("V.TOMADOR_CIDADE") " xMun_51, " CTE_TOMA4("V.TOMADOR_CEP") " cep_52, "
    CTE_TOMA4("V.TOMADOR_UF") " uf_53, " CTE_TOMA4("V.TOMADOR_PAIS_CODIGO_IBGE") " cPais_54, "
    CTE_TOMA4("V.TOMADOR_PAIS") " xPais_55, " CTE_TOMA4("V.TOMADOR_EMAIL") " Email_601, "
    "CASE WHEN " CTE_V34 " THEN :DH_CONT ELSE SUBSTR(:DH_CONT, 1, 19) END dhCont_602, "
    "V.CONTINGENCIA_JUSTIFICATIVA xJust_603, V.OBSERVACOES_GERAIS xObs_87, "
    // The emitter.
    "V.EMITENTE_CNPJ cnpj_95, V.EMITENTE_INSCRICAO_ESTADUAL ie_96, " CTE_NOME("V.EMITENTE_RAZAO_SOCIAL") " xNome_97, "
    "V.EMITENTE_NOME_FANTASIA xFant_98, V.EMITENTE_LOGRADOURO xLgr_100, V.EMITENTE_NUMERO nro_101, "
    "V.EMITENTE_COMPLEMENTO xCpl_102, V.EMITENTE_BAIRRO xBairro_103, V.EMITENTE_CIDADE_CODIGO_IBGE cMun_104, "
    "V.EMITENTE_CIDADE xMun_105, V.EMITENTE_CEP cep_106, V.EMITENTE_UF uf_107, V.EMITENTE_FONE fone_110, "
    "CASE WHEN " CTE_V4 " THEN V.REGIME_TRIBUTARIO END CRT_1573, "
    // The sender.
    "V.REMETENTE_CNPJ_D cnpj_112, V.REMETENTE_CPF_D cpf_113, V.REMETENTE_INSCRICAO_ESTADUAL ie_114, "
    CTE_NOME("V.REMETENTE_RAZAO_SOCIAL") " xNome_115, V.REMETENTE_NOME_FANTASIA xFant_116, "
    "V.REMETENTE_FONE fone_117, V.REMETENTE_LOGRADOURO xLgr_119, V.REMETENTE_NUMERO nro_120, "
    "V.REMETENTE_COMPLEMENTO xCpl_121, V.REMETENTE_BAIRRO xBairro_122, V.REMETENTE_CIDADE_CODIGO_IBGE cMun_123, "
    "V.REMETENTE_CIDADE xMun_124, V.REMETENTE_CEP cep_125, V.REMETENTE_UF uf_126, "
    "V.REMETENTE_PAIS_CODIGO_IBGE cPais_127, V.REMETENTE_PAIS xPais_128, V.REMETENTE_EMAIL email_604, "
    // The shipper and the receiver, named only when they have a CNPJ or a CPF.
    "V.EXPEDIDOR_CNPJ_D cnpj_165, V.EXPEDIDOR_CPF_D cpf_166, V.EXPEDIDOR_INSCRICAO_ESTADUAL ie_167, "
    "CASE WHEN V.EXPEDIDOR_CNPJ_D IS NULL AND V.EXPEDIDOR_CPF_D IS NULL THEN NULL ELSE "
    CTE_NOME("V.EXPEDIDOR_RAZAO_SOCIAL") " END xNome_168, "
    "V.EXPEDIDOR_FONE fone_169, V.EXPEDIDOR_ENDERECO xLgr_171, V.EXPEDIDOR_NUMERO nro_172, "
    "V.EXPEDIDOR_COMPLEMENTO xCpl_173, V.EXPEDIDOR_BAIRRO xBairro_174, V.EXPEDIDOR_CIDADE_CODIGO_IBGE cMun_175, "
    "V.EXPEDIDOR_CIDADE xMun_176, V.EXPEDIDOR_CEP CEP_177, V.EXPEDIDOR_UF UF_178, "
    "V.EXPEDIDOR_PAIS_CODIGO_IBGE cpais_179, V.EXPEDIDOR_PAIS xPais_180, "
    "V.RECEBEDOR_CNPJ_D cnpj_182, V.RECEBEDOR_CPF_D cpf_183, V.RECEBEDOR_INSCRICAO_ESTADUAL ie_184, "
    "CASE WHEN V.RECEBEDOR_CNPJ_D IS NULL AND V.RECEBEDOR_CPF_D IS NULL THEN NULL ELSE "
    CTE_NOME("V.RECEBEDOR_RAZAO_SOCIAL") " END xNome_185, "
    "V.RECEBEDOR_FONE fone_186, V.RECEBEDOR_ENDERECO xLgr_188, V.RECEBEDOR_NUMERO nro_189, "
    "V.RECEBEDOR_COMPLEMENTO xCpl_190, V.RECEBEDOR_BAIRRO xBairro_191, V.RECEBEDOR_CIDADE_CODIGO_IBGE cMun_192, "
    "V.RECEBEDOR_CIDADE xMun_193, V.RECEBEDOR_CEP CEP_194, V.RECEBEDOR_UF UF_195, "
    "V.RECEBEDOR_PAIS_CODIGO_IBGE cpais_196, V.RECEBEDOR_PAIS xPais_197, "
    // The recipient.
    "V.DESTINATARIO_CNPJ_D cnpj_199, V.DESTINATARIO_CPF_D cpf_200, V.DESTINATARIO_INSCRI_ESTADUAL ie_201, "
    CTE_NOME("V.DESTINATARIO_RAZAO_SOCIAL") " xNome_202, V.DESTINATARIO_FONE fone_203, NULL isuf_204, "
    "V.DESTINATARIO_LOGRADOURO xLgr_206, V.DESTINATARIO_NUMERO nro_207, V.DESTINATARIO_COMPLEMENTO xCpl_208, "
    "V.DESTINATARIO_BAIRRO xBairro_209, V.DESTINATARIO_CIDADE_COD_IBGE cMun_210, V.DESTINATARIO_CIDADE xMun_211, "
    "V.DESTINATARIO_CEP cep_212, V.DESTINATARIO_UF uf_213, V.DESTINATARIO_PAIS_CODIGO_IBGE cPais_214, "
    "V.DESTINATARIO_PAIS xPais_215, V.DESTINATARIO_EMAIL email_608, "
    // Values and ICMS by tax situation.
    CTE_DUAS_CASAS("NVL(V.VALOR_PRESTACAO_SERVICO_TOTAL, 0)") " vTPrest_228, "
    CTE_DUAS_CASAS("NVL(V.VALOR_PRESTACAO_SERV_RECEBER, V.VALOR_PRESTACAO_SERVICO_TOTAL)") " vRec_229, "
    CTE_ICMS("'00'") "V.ICMS_CST END cst_609, " CTE_ICMS("'00'") CTE_DUAS_CASAS("V.ICMS_BASE_CALCULO") " END vBC_610, "
    CTE_ICMS("'00'") CTE_DUAS_CASAS("V.ICMS_ALIQUOTA") " END pICMS_611, "
    CTE_ICMS("'00'") CTE_DUAS_CASAS("V.ICMS_VALOR") " END vICMS_612, "
    CTE_ICMS("'20'") "V.ICMS_CST END cst_613, "
    CTE_ICMS("'20'") CTE_DUAS_CASAS("V.ICMS_ALIQUOTA_REDUCAO") " END pRedBC_614, "
    CTE_ICMS("'20'") CTE_DUAS_CASAS("V.ICMS_BASE_CALCULO") " END vBC_615, "
    CTE_ICMS("'20'") CTE_DUAS_CASAS("V.ICMS_ALIQUOTA") " END pICMS_616, "
    CTE_ICMS("'20'") CTE_DUAS_CASAS("V.ICMS_VALOR") " END vICMS_617, "
    CTE_DESONERACAO("'20'") CTE_DUAS_CASAS("V.VALOR_DESONERACAO_ICMS") " END vICMSDeson_522, "
    CTE_DESONERACAO("'20'") "V.CODIGO_BENEFICIO_ICMS END cBenef_523, "
    CTE_ICMS("'40', '41', '51'") "V.ICMS_CST END cst_618, "
    CTE_DESONERACAO("'40', '41', '45', '51'") CTE_DUAS_CASAS("V.VALOR_DESONERACAO_ICMS") " END vICMSDeson_524, "
    CTE_DESONERACAO("'40', '41', '45', '51'") "V.CODIGO_BENEFICIO_ICMS END cBenef_525, "
    CTE_ICMS("'60'") "V.ICMS_CST END cst_619, " CTE_ICMS("'60'") CTE_DUAS_CASAS("V.ICMS_BASE_CALCULO") " END vBCSTRet_620, "
    CTE_ICMS("'60'") CTE_DUAS_CASAS("V.ICMS_VALOR") " END vICMSSTRet_621, "
    CTE_ICMS("'60'") CTE_DUAS_CASAS("V.ICMS_ALIQUOTA") " END pICMSSTRet_622, "
    CTE_DESONERACAO("'60'") CTE_DUAS_CASAS("V.VALOR_DESONERACAO_ICMS") " END vICMSDeson_526, "
    CTE_DESONERACAO("'60'") "V.CODIGO_BENEFICIO_ICMS END cBenef_527, "
    // Situation 90: inside the emitter's state or for another one.
    CTE_ICMS("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN V.ICMS_CST END END cst_624, "
    CTE_ICMS("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN " CTE_DUAS_CASAS("V.ICMS_ALIQUOTA_REDUCAO") " END END pRedBC_625, "
    CTE_ICMS("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN " CTE_DUAS_CASAS("V.ICMS_BASE_CALCULO") " END END vBC_626, "
    CTE_ICMS("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN " CTE_DUAS_CASAS("V.ICMS_ALIQUOTA") " END END pICMS_627, "
    CTE_ICMS("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN " CTE_DUAS_CASAS("V.ICMS_VALOR") " END END vICMS_628, "
    CTE_DESONERACAO("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN " CTE_DUAS_CASAS("V.VALOR_DESONERACAO_ICMS") " END END vICMSDeson_528, "
    CTE_DESONERACAO("'90'") "CASE WHEN V.CIDADE_INI_UF = V.EMITENTE_UF THEN V.CODIGO_BENEFICIO_ICMS END END cBenef_529, "
    CTE_ICMS("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN V.ICMS_CST END END cst_630, "
    CTE_ICMS("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN " CTE_DUAS_CASAS("V.ICMS_ALIQUOTA_REDUCAO") " END END pRedBCOutraUF_631, "
    CTE_ICMS("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN " CTE_DUAS_CASAS("V.ICMS_BASE_CALCULO") " END END vBCOutraUF_632, "
    CTE_ICMS("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN " CTE_DUAS_CASAS("V.ICMS_ALIQUOTA") " END END pICMSOutraUF_633, "
    CTE_ICMS("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN " CTE_DUAS_CASAS("V.ICMS_VALOR") " END END vICMSOutraUF_634, "
    CTE_DESONERACAO("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN " CTE_DUAS_CASAS("V.VALOR_DESONERACAO_ICMS") " END END vICMSDeson_530, "
    CTE_DESONERACAO("'90'") "CASE WHEN NVL(V.CIDADE_INI_UF, '-') <> NVL(V.EMITENTE_UF, '-') THEN V.CODIGO_BENEFICIO_ICMS END END cBenef_531, "
    "CASE WHEN V.ICMS_SIMPLES_NACIONAL = 1 THEN 1 END indSN_635, V.OBSERVACOES_FISCO infAdFisco_267, "
    // Cargo and billing of a normal or substitute CT-e.
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN " CTE_DUAS_CASAS("V.VALOR_TOTAL_CARGA") " END vCarga_671, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN V.PRODUTO_PREDOMINANTE END proPred_271, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN NVL(V.VERSAO_MODAL, '2.00') END versaoModal_636, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN TO_CHAR(V.NUMERO_DOCUMENTO) END nfat_637, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN " CTE_DUAS_CASAS("V.VALOR_PRESTACAO_SERVICO_TOTAL") " END vOrig_638, "
    "NULL vDesc_639, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN " CTE_DUAS_CASAS("V.VALOR_PRESTACAO_SERVICO_TOTAL") " END vLiq_640, "
    // Substitute CT-e.
    "CASE WHEN V.TIPO_CTE = 3 THEN V.CTESUB_CH_ACESSO_CTE_ORIGINAL END chcte_452, "
    // The taker, an ICMS payer, names its own document: its NF-e, its CT-e (not in 4.00) or the
    // paper document's data.
    "CASE WHEN V.TIPO_CTE = 3 AND V.CTESUB_TOMADOR_ICMS = 1 AND V.CTESUB_CHV_NFE_EMITIDO_TOMADOR = 1 "
    "THEN V.CTESUB_CH_ACESSO_NFE END refNFe_454, "
    "CASE WHEN V.TIPO_CTE = 3 AND NOT " CTE_V4 " AND V.CTESUB_TOMADOR_ICMS = 1 AND "
    "V.CTESUB_CHV_CTE_EMITIDO_TOMADOR = 1 THEN V.CTESUB_CH_ACESSO_CTE END refCTe_463, "
    CTE_SUB_DOCUMENTO_TOMADOR "MERVA.SO_NUMERO(V.CTESUB_CNPJ) END cnpj_456, "
    CTE_SUB_DOCUMENTO_TOMADOR "V.CTESUB_MODELO_DOCUMENTO END mod_457, "
    CTE_SUB_DOCUMENTO_TOMADOR "V.CTESUB_SERIE END serie_458, "
    CTE_SUB_DOCUMENTO_TOMADOR "V.CTESUB_NUMERO_DOCUMENTO END nro_460, "
    CTE_SUB_DOCUMENTO_TOMADOR CTE_DUAS_CASAS("V.CTESUB_VALOR_DOCUMENTO") " END valor_461, "
    CTE_SUB_DOCUMENTO_TOMADOR CTE_DATA("V.CTESUB_DATA_EMISSAO") " END dEmi_462, "
    "CASE WHEN V.TIPO_CTE = 3 AND " CTE_V4 " THEN CASE WHEN EXISTS (SELECT 1 FROM MERVA_FIS.CTE O "
    "WHERE O.ID_CTE = V.ID_CTE_SUBSTITUIDO AND (NVL(O.TOMADOR_PAPEL, -1) <> NVL(V.TOMADOR_PAPEL, -1) "
    "OR NVL(O.TOMADOR_ID_ENTIDADE, -1) <> NVL(V.TOMADOR_ID_ENTIDADE, -1))) THEN 1 END END indAlteraToma_1412, "
    "CASE WHEN V.TIPO_CTE = 3 AND " CTE_V2 " AND V.CTESUB_TOMADOR_ICMS = 0 THEN V.CTESUB_CH_ACESSO_ANULACAO END "
    "refCTeAnu_465, "
    // The pickup place of layout 2.00 when it is not the sender's.
    CTE_RETIRADA "MERVA.SO_NUMERO(V.RETIRADA_CNPJ) END cnpj_217, " CTE_RETIRADA "V.RETIRADA_RAZAO_SOCIAL END xNome_219, "
    CTE_RETIRADA "V.RETIRADA_ENDERECO END xLgr_220, " CTE_RETIRADA "V.RETIRADA_NUMERO END nro_221, "
    CTE_RETIRADA "V.RETIRADA_BAIRRO END xBairro_223, " CTE_RETIRADA "V.RETIRADA_CIDADE_COD_IBGE END cMun_224, "
    CTE_RETIRADA "V.RETIRADA_CIDADE END xMun_225, " CTE_RETIRADA "V.RETIRADA_UF END uf_226, "
    // Annulment CT-e (not in layout 4.00).
    "CASE WHEN V.TIPO_CTE = 2 AND NOT " CTE_V4 " THEN V.CTEANU_CH_ACESSO_ANULADA END chCTe_509, "
    "CASE WHEN V.TIPO_CTE = 2 AND NOT " CTE_V4 " THEN " CTE_DATA("V.CTEANU_DATA_DECLARA_NAO_ICMS") " END dEmi_510, "
    // Road modal.
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " THEN V.MRODO_RNTRC END rntrc_305, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " AND " CTE_V2 " THEN " CTE_DATA("V.MRODO_DATA_PREVISAO_ENTREGA") " END dPrev_306, "
    "CASE WHEN " CTE_NORMAL_OU_SUBSTITUTO " AND " CTE_V2 " THEN V.MRODO_LOTACAO END lota_307, "
    "CASE WHEN " CTE_V2 " THEN V.REGISTRO_CIOT END CIOT_1001, V.MRODO_MOTORISTA_NOME xNome_354, "
    "MERVA.SO_NUMERO(V.MRODO_CPF) cpf_355, CASE WHEN " CTE_V2 " THEN V.CHAVE_ACESSO_COMPLEMENTO END chave_467, "
    // Interstate difference.
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_BASE_CALC_UF_DESTINO") " END vBCUFFim_676, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_ALIQUOTA_UF_DESTINO") " END pICMSUFFim_677, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_ALIQUOTA_INTERESTADUAL") " END pICMSInter_678, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_PERCENTUAL_PARTILHA") " END pICMSInterPart_679, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_VALOR_ICMS_UF_DESTINO") " END vICMSUFFim_680, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_VALOR_ICMS_UF_INICIO") " END vICMSUFIni_681, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_PERCENTUAL_COMBATE_POBRE") " END pFCPUFFim_682, "
    CTE_DIFAL CTE_DUAS_CASAS("V.DIFA_VALOR_COMBATE_POBREZA") " END vFCPUFFim_683, "
    // The technical responsible.
    "P.CNPJ_RESP_TECNICO CNPJ_471, P.NOME_RESP_TECNICO xContato_472, P.EMAIL_RESP_TECNICO email_473, "
    "P.FONE_RESP_TECNICO fone_474, CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 THEN P.ID_CSRT_RESP_TECNICO END idCSRT_475, "
    "CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 THEN :hashCSRT END hashCSRT_476, "
    "V.ID_CTE "
    "FROM MERVA_FIS.V_CTE V LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA "
    "WHERE V.ID_CTE = :ID_CTE");

// Transported documents: none for complement or annulment CT-e nor service types 3 and 4.
#define CTE_COM_DOCUMENTOS                                                                                 \
    "NVL(C.TIPO_CTE, 0) NOT IN (1, 2) AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4)"

const QString kSqlCTeInfNFe = QStringLiteral(
    "SELECT /*PRG#5102*/ CASE WHEN D.MODELO_DOCUMENTO = '55' THEN D.NFE_CHAVE_ACESSO END chave_156, "
    "CASE WHEN D.MODELO_DOCUMENTO = '55' THEN D.PIN_SUFRAMA END pin_157, "
    "CASE WHEN D.MODELO_DOCUMENTO IN ('1', '01', '4', '04') THEN LPAD(D.MODELO_DOCUMENTO, 2, '0') END mod_605, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN D.SERIE END serie_132, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN D.NUMERO_DOCUMENTO END nDoc_133, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DATA("D.DATA_EMISSAO") " END dEmi_134, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_BASE_CALCULO, 0)") " END vBC_135, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_ICMS, 0)") " END vICMS_136, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_BASE_CALCULO_ST, 0)") " END vBCST_137, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_ICMS_ST, 0)") " END vST_138, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_PRODUTOS, 0)") " END vProd_139, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN " CTE_DUAS_CASAS("NVL(D.VALOR_TOTAL, 0)") " END vNF_140, "
    "CASE WHEN D.MODELO_DOCUMENTO <> '55' THEN D.CFOP END nCFOP_141, "
    // A paper note picked up elsewhere than at its sender's (layout 2.00).
    CTE_RETIRADA_DOCUMENTO "MERVA.SO_NUMERO(D.RETIRADA_CNPJ) END cnpj_145, "
    CTE_RETIRADA_DOCUMENTO "D.RETIRADA_RAZAO_SOCIAL END xNome_147, " CTE_RETIRADA_DOCUMENTO "D.RETIRADA_ENDERECO END xLgr_148, "
    CTE_RETIRADA_DOCUMENTO "D.RETIRADA_NUMERO END nro_149, " CTE_RETIRADA_DOCUMENTO "D.RETIRADA_BAIRRO END xBairro_151, "
    CTE_RETIRADA_DOCUMENTO "D.RETIRADA_CIDADE_COD_IBGE END cMun_152, " CTE_RETIRADA_DOCUMENTO "D.RETIRADA_CIDADE END xMun_153, "
    CTE_RETIRADA_DOCUMENTO "D.RETIRADA_UF END uf_154, "
    "D.ID_CTE_DOCUMENTO "
    "FROM MERVA_FIS.CTE_DOCUMENTO D JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
    "WHERE D.ID_CTE = :ID_CTE AND NVL(D.MODELO_DOCUMENTO, '55') IN ('55', '1', '01', '4', '04') AND " CTE_COM_DOCUMENTOS " "
    "ORDER BY D.ID_CTE_DOCUMENTO");

const QString kSqlCTeInfOutros = QStringLiteral(
    "SELECT /*PRG#5103*/ LPAD(D.MODELO_DOCUMENTO, 2, '0') tpDoc_159, "
    "CASE WHEN D.MODELO_DOCUMENTO = '99' THEN 'Outros' END descOutros_160, D.NUMERO_DOCUMENTO nDoc_161, "
    CTE_DATA("D.DATA_EMISSAO") " dEmi_162, " CTE_DUAS_CASAS("D.VALOR_TOTAL") " vDocFisc_163, "
    CTE_DATA("D.DATA_PREVISTA_ENTREGA") " dPrev_801, D.ID_CTE_DOCUMENTO "
    "FROM MERVA_FIS.CTE_DOCUMENTO D JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
    "WHERE D.ID_CTE = :ID_CTE AND D.MODELO_DOCUMENTO IN ('0', '00', '10', '99') AND " CTE_COM_DOCUMENTOS " "
    "ORDER BY D.ID_CTE_DOCUMENTO");

const QString kSqlCTeCompPrest = QStringLiteral(
    "SELECT /*PRG#5104*/ SUBSTR(M.DESCRICAO, 1, 15) xNome_231, " CTE_DUAS_CASAS("S.VALOR") " vComp_232, "
    "S.ID_CTE_SERVICO_COMPONENTE "
    "FROM MERVA_FIS.CTE_SERVICO_COMPONENTE S JOIN MERVA_FIS.CTE C ON C.ID_CTE = S.ID_CTE "
    "LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = S.CODIGO_MATERIAL "
    "WHERE S.ID_CTE = :ID_CTE AND NVL(C.TIPO_CTE, 0) <> 1 ORDER BY S.ID_CTE_SERVICO_COMPONENTE");

const QString kSqlCTeCarga = QStringLiteral(
    "SELECT /*PRG#5105*/ G.CODIGO_UNIDADE_MEDIDA cUnid_274, G.TIPO_MEDIDA tpMed_275, "
    CTE_QUATRO_CASAS("G.QUANTIDADE") " qCarga_276, G.ID_CTE_CARGA "
    "FROM MERVA_FIS.CTE_CARGA G JOIN MERVA_FIS.CTE C ON C.ID_CTE = G.ID_CTE "
    "WHERE G.ID_CTE = :ID_CTE AND NVL(C.TIPO_CTE, 0) IN (0, 3) ORDER BY G.ID_CTE_CARGA");

const QString kSqlCTeSeguro = QStringLiteral(
    "SELECT /*PRG#5106*/ S.RESPONSAVEL_SEGURO respSeg_299, G.NOME_SEGURADORA xSeg_300, S.NUMERO_APOLICE nApol_301, "
    "CASE WHEN NVL(C.TIPO_CTE, 0) = 0 THEN S.NUMERO_AVERBACAO END nAver_302, "
    "CASE WHEN NVL(S.VALOR_CARGA, 0) <> 0 THEN " CTE_DUAS_CASAS("S.VALOR_CARGA") " END vCarga_675, S.ID_CTE_SEGURO "
    "FROM MERVA_FIS.CTE_SEGURO S JOIN MERVA_FIS.CTE C ON C.ID_CTE = S.ID_CTE "
    "LEFT JOIN MERVA_FIS.SEGURADORA G ON G.ID_SEGURADORA = S.ID_SEGURADORA "
    "WHERE S.ID_CTE = :ID_CTE AND NVL(C.TIPO_CTE, 0) IN (0, 3) "
    "AND NVL(C.VERSAO_MODAL, '-') NOT IN ('3.00', '4.00') ORDER BY S.ID_CTE_SEGURO");

// The previous documents' keys: those of the CT-e's trip order, else the CT-e's own.
#define CTE_DOC_ANTERIOR(tipo)                                                                             \
    "FROM MERVA_FIS.CTE C JOIN MERVA_FIS.CTE_DOCUMENTO_ANTERIOR A ON A.TIPO = '" tipo "' AND A.CHAVE_ACESSO IS NOT NULL " \
    "AND ((C.ID_CTE_VIAGEM_PEDIDO IS NOT NULL AND A.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO) "              \
    "OR (C.ID_CTE_VIAGEM_PEDIDO IS NULL AND A.ID_CTE = C.ID_CTE)) WHERE C.ID_CTE = :ID_CTE "

const QString kSqlCTeDocAnteriorEmissor = QStringLiteral(
    "SELECT /*PRG#5107*/ NVL(DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_CNPJ_D, 1, V.EXPEDIDOR_CNPJ_D, 2, "
    "V.RECEBEDOR_CNPJ_D, 3, V.DESTINATARIO_CNPJ_D, 4, V.TOMADOR_CNPJ_D), MAX(SUBSTR(A.CHAVE_ACESSO, 7, 14))) CNPJ_284, "
    "DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_INSCRICAO_ESTADUAL, 1, V.EXPEDIDOR_INSCRICAO_ESTADUAL, 2, "
    "V.RECEBEDOR_INSCRICAO_ESTADUAL, 3, V.DESTINATARIO_INSCRI_ESTADUAL, 4, V.TOMADOR_INSCRICAO_ESTADUAL) IE_286, "
    "DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_UF, 1, V.EXPEDIDOR_UF, 2, V.RECEBEDOR_UF, 3, "
    "V.DESTINATARIO_UF, 4, V.TOMADOR_UF) UF_287, "
    "DECODE(V.EMISSOR_DOC_ANTERIOR_PAPEL, 0, V.REMETENTE_RAZAO_SOCIAL, 1, V.EXPEDIDOR_RAZAO_SOCIAL, 2, "
    "V.RECEBEDOR_RAZAO_SOCIAL, 3, V.DESTINATARIO_RAZAO_SOCIAL, 4, V.TOMADOR_RAZAO_SOCIAL) xNome_288, V.ID_CTE "
    "FROM MERVA_FIS.V_CTE V JOIN MERVA_FIS.CTE_DOCUMENTO_ANTERIOR A ON A.TIPO = 'A' AND A.CHAVE_ACESSO IS NOT NULL "
    "AND ((V.ID_CTE_VIAGEM_PEDIDO IS NOT NULL AND A.ID_CTE_VIAGEM_PEDIDO = V.ID_CTE_VIAGEM_PEDIDO) "
    "OR (V.ID_CTE_VIAGEM_PEDIDO IS NULL AND A.ID_CTE = V.ID_CTE)) "
    "WHERE V.ID_CTE = :ID_CTE AND NVL(V.TIPO_SERVICO, 0) NOT IN (3, 4) "
    "GROUP BY V.ID_CTE, V.EMISSOR_DOC_ANTERIOR_PAPEL, V.REMETENTE_CNPJ_D, V.EXPEDIDOR_CNPJ_D, V.RECEBEDOR_CNPJ_D, "
    "V.DESTINATARIO_CNPJ_D, V.TOMADOR_CNPJ_D, V.REMETENTE_INSCRICAO_ESTADUAL, V.EXPEDIDOR_INSCRICAO_ESTADUAL, "
    "V.RECEBEDOR_INSCRICAO_ESTADUAL, V.DESTINATARIO_INSCRI_ESTADUAL, V.TOMADOR_INSCRICAO_ESTADUAL, V.REMETENTE_UF, "
    "V.EXPEDIDOR_UF, V.RECEBEDOR_UF, V.DESTINATARIO_UF, V.TOMADOR_UF, V.REMETENTE_RAZAO_SOCIAL, "
    "V.EXPEDIDOR_RAZAO_SOCIAL, V.RECEBEDOR_RAZAO_SOCIAL, V.DESTINATARIO_RAZAO_SOCIAL, V.TOMADOR_RAZAO_SOCIAL");

const QString kSqlCTeDocAnterior = QStringLiteral(
    "SELECT /*PRG#5108*/ A.CHAVE_ACESSO chCTe_1410, A.ID_CTE_DOCUMENTO_ANTERIOR " CTE_DOC_ANTERIOR("A")
    "AND NVL(C.TIPO_SERVICO, 0) NOT IN (3, 4) ORDER BY A.ID_CTE_DOCUMENTO_ANTERIOR");

const QString kSqlCTeMultimodal = QStringLiteral(
    "SELECT /*PRG#5109*/ A.CHAVE_ACESSO ChCTeMultimodal_1415, A.ID_CTE_DOCUMENTO_ANTERIOR " CTE_DOC_ANTERIOR("M")
    "AND C.TIPO_SERVICO = 4 ORDER BY A.ID_CTE_DOCUMENTO_ANTERIOR");

// A complement CT-e's complemented CT-e; from layout 4.00 on, one more row with the key alone.
const QString kSqlCTeComplemento = QStringLiteral(
    "SELECT /*PRG#5110*/ K.CHAVE_ACESSO chave_467, NULL chCTE_1414, K.ID_CTE_COMPLEMENTO "
    "FROM MERVA_FIS.CTE_COMPLEMENTO K JOIN MERVA_FIS.CTE C ON C.ID_CTE = K.ID_CTE "
    "WHERE K.ID_CTE = :ID_CTE AND C.TIPO_CTE = 1 "
    "UNION ALL "
    "SELECT NULL chave_467, K.CHAVE_ACESSO chCTE_1414, 0 ID_CTE_COMPLEMENTO "
    "FROM MERVA_FIS.CTE_COMPLEMENTO K JOIN MERVA_FIS.CTE C ON C.ID_CTE = K.ID_CTE "
    "WHERE K.ID_CTE = :ID_CTE AND C.TIPO_CTE = 1 AND C.VERSAO_MODAL = '4.00' "
    "ORDER BY 3 DESC");

const QString kSqlCTeComplementoComp = QStringLiteral(
    "SELECT /*PRG#5111*/ M.DESCRICAO xNome_471, " CTE_DUAS_CASAS("K.VALOR") " vComp_472, K.ID_CTE_COMPLEMENTO_COMPONENTE "
    "FROM MERVA_FIS.CTE_COMPLEMENTO_COMPONENTE K LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = K.CODIGO_MATERIAL "
    "WHERE K.ID_CTE_COMPLEMENTO = :ID_CTE_COMPLEMENTO ORDER BY K.ID_CTE_COMPLEMENTO_COMPONENTE");

const QString kSqlCTeValePedagio = QStringLiteral(
    "SELECT /*PRG#5112*/ MERVA.SO_NUMERO(P.CNPJ_FORNECEDOR) CNPJForn_1002, P.NUMERO_COMPROVANTE nCompra_1003, "
    "MERVA.SO_NUMERO(P.CNPJ_PAGAMENTO) CNPJPg_1004, P.ID_CTE_VALE_PEDAGIO "
    "FROM MERVA_FIS.CTE_VALE_PEDAGIO P JOIN MERVA_FIS.CTE C ON C.ID_CTE = P.ID_CTE "
    "WHERE P.ID_CTE = :ID_CTE AND NVL(C.TIPO_CTE, 0) IN (0, 3) "
    "AND NVL(C.VERSAO_MODAL, '-') NOT IN ('3.00', '4.00') ORDER BY P.ID_CTE_VALE_PEDAGIO");

// At most four vehicles: the first four rows, then ordered by their kind (traction first).
const QString kSqlCTeVeiculos = QStringLiteral(
    "SELECT * FROM (SELECT /*PRG#5113*/ "
    "CASE WHEN " CTE_V34 " THEN 'PLACA' END xCampo_89, CASE WHEN " CTE_V34 " THEN W.PLACA END xTexto_90, "
    "CASE WHEN " CTE_V2 " THEN W.CODIGO_EQUIPAMENTO END cInt_332, "
    "CASE WHEN " CTE_V2 " THEN LPAD(W.RENAVAM, 9, '0') END renavam_333, CASE WHEN " CTE_V2 " THEN W.PLACA END placa_334, "
    "CASE WHEN " CTE_V2 " THEN W.TARA END tara_335, CASE WHEN " CTE_V2 " THEN TO_CHAR(W.CAPACIDADE_KG) END capKG_336, "
    "CASE WHEN " CTE_V2 " THEN NVL(W.CAPACIDADE_M3, 0) END capM3_337, "
    "CASE WHEN " CTE_V2 " THEN W.PROPRIEDADE END tpProp_338, "
    "CASE WHEN " CTE_V2 " THEN CASE WHEN NVL(W.TIPO_RODADO, '00') = '00' THEN 1 ELSE 0 END END tpVeic_339, "
    "CASE WHEN " CTE_V2 " THEN NVL(W.TIPO_RODADO, '00') END tpRod_340, "
    "CASE WHEN " CTE_V2 " THEN NVL(W.TIPO_CARROCERIA, '00') END tpCar_341, CASE WHEN " CTE_V2 " THEN W.UF END uf_342, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' AND W.PROPRIETARIO_TIPO = 'F' THEN "
    "LPAD(MERVA.SO_NUMERO(W.PROPRIETARIO_CPF_CNPJ), 11, '0') END CPF_344, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' AND W.PROPRIETARIO_TIPO = 'J' THEN "
    "LPAD(MERVA.SO_NUMERO(W.PROPRIETARIO_CPF_CNPJ), 14, '0') END CNPJ_345, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' THEN LPAD(W.PROPRIETARIO_RNTRC, 8, '0') END RNTRC_346, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' THEN W.PROPRIETARIO_NOME END xNome_347, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' THEN CASE WHEN UPPER(W.PROPRIETARIO_IE) = 'ISENTO' THEN 'ISENTO' "
    "ELSE MERVA.SO_NUMERO(W.PROPRIETARIO_IE) END END IE_348, "
    "CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' THEN W.PROPRIETARIO_UF END UF_349, CASE WHEN " CTE_V2 " AND W.PROPRIEDADE = 'T' THEN 2 END tpProp_350, "
    "CASE WHEN NVL(W.TIPO_RODADO, '00') = '00' THEN 1 ELSE 0 END ORDEM_TIPO, W.ID_CTE_VEICULO "
    "FROM MERVA_FIS.CTE_VEICULO W JOIN MERVA_FIS.CTE V ON V.ID_CTE = W.ID_CTE "
    "WHERE W.ID_CTE = :ID_CTE AND NVL(V.TIPO_CTE, 0) IN (0, 3) ORDER BY W.ID_CTE_VEICULO FETCH FIRST 4 ROWS ONLY) "
    "ORDER BY ORDEM_TIPO DESC, ID_CTE_VEICULO");

const QString kSqlCTeMotoristas = QStringLiteral(
    "SELECT /*PRG#5114*/ CASE WHEN " CTE_V34 " THEN 'MOTORISTA' END xCampo_89, "
    "CASE WHEN " CTE_V34 " THEN M.NOME END xTexto_90, CASE WHEN " CTE_V2 " THEN M.NOME END xNome_354, "
    "CASE WHEN " CTE_V2 " THEN LPAD(MERVA.SO_NUMERO(M.CPF), 11, '0') END CPF_355, M.ID_CTE_MOTORISTA "
    "FROM MERVA_FIS.CTE_MOTORISTA M JOIN MERVA_FIS.CTE V ON V.ID_CTE = M.ID_CTE "
    "WHERE M.ID_CTE = :ID_CTE AND NVL(V.TIPO_CTE, 0) IN (0, 3) ORDER BY M.ID_CTE_MOTORISTA");

#undef CTE_DUAS_CASAS
#undef CTE_QUATRO_CASAS
#undef CTE_DATA
#undef CTE_V4
#undef CTE_V34
#undef CTE_V2
#undef CTE_HOMOLOGACAO
#undef CTE_TEXTO_HOMOLOGACAO
#undef CTE_NOME
#undef CTE_ICMS
#undef CTE_DESONERACAO
#undef CTE_NORMAL_OU_SUBSTITUTO
#undef CTE_DIFAL
#undef CTE_SUB_DOCUMENTO_TOMADOR
#undef CTE_RETIRADA
#undef CTE_RETIRADA_DOCUMENTO
#undef CTE_IE_TOMADOR
#undef CTE_TOMA4
#undef CTE_COM_DOCUMENTOS
#undef CTE_DOC_ANTERIOR

// A row of the vehicles' or drivers' query: an observation group when it names its field (layouts
// 3.00 and 4.00), the vehicle's or driver's own group otherwise. The sort column of the vehicles
// is not a key of the layout.
void escreverObservacoes(QStringList& linhas, db::Query& query, const char* abertura, const char* fechamento)
{
    for (query.first(); !query.eof(); query.next()) {
        const bool observacao = !query.fieldByName(QStringLiteral("XCAMPO_89")).isNull();
        linhas.append(observacao ? QStringLiteral("incluirObsCont") : QLatin1String(abertura));
        QStringList campos;
        incluirCamposTX2(campos, query);
        for (const QString& campo : campos)
            if (!campo.startsWith(QLatin1String("ORDEM_TIPO="), Qt::CaseInsensitive))
                linhas.append(campo);
        linhas.append(observacao ? QStringLiteral("salvarObsCont") : QLatin1String(fechamento));
    }
}

struct HorariosCTe
{
    QString dhEmi;
    QString dhCont;
    int tpEmis = 1;
};

// The issue and contingency instants, written in the emitter state's zone with its offset (the
// database holds the server's wall clock), and the issue mode as the layout writes it.
HorariosCTe horariosCTe(int id_cte)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT /*PRG#5116*/ V.DATA_EMISSAO, V.CONTINGENCIA_DATA, V.EMITENTE_UF, "
                                    "NVL(V.FORMA_EMISSAO, 1) FORMA_EMISSAO FROM MERVA_FIS.V_CTE V WHERE V.ID_CTE = :ID_CTE"));
    query.paramByName(QStringLiteral("ID_CTE")).setAsInteger(id_cte);
    query.open();
    HorariosCTe horarios;
    if (query.isEmpty())
        return horarios;
    horarios.tpEmis = tpEmisCTe(int(query.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger()));
    const QString uf = query.fieldByName(QStringLiteral("EMITENTE_UF")).asString();
    const auto texto = [&](const char* coluna) {
        const db::Field& campo = query.fieldByName(QLatin1String(coluna));
        return campo.isNull() ? QString() : dataHoraDoEstado(campo.asDateTime(), QString(), uf);
    };
    horarios.dhEmi = texto("DATA_EMISSAO");
    horarios.dhCont = texto("CONTINGENCIA_DATA");
    return horarios;
}

} // namespace

QString hashCSRTCTe(int id_cte, const QString& chave)
{
    db::Query query;
    query.setSqlText(QStringLiteral(
        "SELECT /*PRG#5115*/ NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH "
        "FROM MERVA_FIS.CTE C LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "WHERE C.ID_CTE = :ID_CTE"));
    query.paramByName(QStringLiteral("ID_CTE")).setAsInteger(id_cte);
    query.open();
    if (query.isEmpty() || query.fieldByName(QStringLiteral("ENVIA_HASH")).asInteger() != 1 || chave.isEmpty())
        return {};
    // One CSRT per responsible technician, whatever the document: the manifests' setting.
    const QString csrt = csrtResponsavelTecnico();
    if (csrt.isEmpty())
        throw platform::Error(QStringLiteral(
            "Atenção! O envio do hashCSRT está ativo nos parâmetros da empresa, mas o CSRT do responsável "
            "técnico não está configurado (variável MDFE_CSRT ou chave CSRT da seção [ResponsavelTecnico] do "
            "mdfe.ini)."));
    return calcularHashCSRT(csrt, chave);
}

void montarTX2CTe(TCTe& cte)
{
    cte.CTe = QStringList();
    QStringList& linhas = cte.CTe;
    const int id = cte.id_cte;
    {
        ConsultaTags tags("Q_TagsCTe", kSqlTagsCTe);
        const HorariosCTe horarios = horariosCTe(id);
        db::Query& principal = tags.abrir({{"ID_CTE", id},
                                           {"hashCSRT", hashCSRTCTe(id, cte.chave_acesso)},
                                           {"DH_EMI", horarios.dhEmi},
                                           {"DH_CONT", horarios.dhCont},
                                           {"TP_EMIS", horarios.tpEmis}});
        const QString chave =
            principal.isEmpty() ? QString() : principal.fieldByName(QStringLiteral("ID_3")).asString().mid(3, 44);
        if (chave.trimmed().isEmpty())
            throw platform::Error(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
        cte.chave_acesso = chave;
        linhas.append(QStringLiteral("incluirCTe"));
        incluirCamposTX2(linhas, principal);
        linhas.append(QStringLiteral("salvarCTe"));
    }
    {
        ConsultaTags documentos("Q_TagsCTeInfNFe", kSqlCTeInfNFe);
        db::Query& query = documentos.abrir({{"ID_CTE", id}});
        for (query.first(); !query.eof(); query.next()) {
            const bool nota = query.fieldByName(QStringLiteral("MOD_605")).isNull();
            linhas.append(nota ? QStringLiteral("incluirInfNFe") : QStringLiteral("incluirInfNF"));
            incluirCamposTX2(linhas, query);
            linhas.append(nota ? QStringLiteral("salvarInfNFe") : QStringLiteral("salvarInfNF"));
        }
    }
    escreverGrupo(linhas, "Q_TagsCTeInfOutros", kSqlCTeInfOutros, {{"ID_CTE", id}}, "incluirInfOutros",
                  "salvarInfOutros");
    escreverGrupo(linhas, "Q_TagsCTeCompPrest", kSqlCTeCompPrest, {{"ID_CTE", id}}, "incluirComp", "salvarComp");
    escreverGrupo(linhas, "Q_TagsCTeCarga", kSqlCTeCarga, {{"ID_CTE", id}}, "incluirinfQ", "salvarinfQ");
    escreverGrupo(linhas, "Q_TagsCTeSeguro", kSqlCTeSeguro, {{"ID_CTE", id}}, "incluirseg", "salvarseg");
    {
        // Only the first issuer, and only when there is one.
        ConsultaTags emissor("Q_CTeDocAnteeriorEmissor", kSqlCTeDocAnteriorEmissor);
        db::Query& query = emissor.abrir({{"ID_CTE", id}});
        if (!query.isEmpty()) {
            query.first();
            linhas.append(QStringLiteral("incluiremiDocAnt"));
            incluirCamposTX2(linhas, query);
            escreverGrupo(linhas, "Q_CteDocAnterior", kSqlCTeDocAnterior, {{"ID_CTE", id}}, "incluiridDocAntEle",
                          "salvaridDocAntEle");
            linhas.append(QStringLiteral("salvaremiDocAnt"));
        }
    }
    escreverGrupo(linhas, "Q_TagsCTeDocMultimodal", kSqlCTeMultimodal, {{"ID_CTE", id}}, "incluirinfCTeMultimodal",
                  "salvarinfCTeMultimodal");
    {
        ConsultaTags complementos("Q_TagsCTeComplemento", kSqlCTeComplemento);
        ConsultaTags componentes("Q_TagsCTeComplementoCompPrest", kSqlCTeComplementoComp);
        escreverGrupo(linhas, complementos.abrir({{"ID_CTE", id}}), "incluirinfCTeComp", "salvarinfCTeComp",
                      [&](db::Query& complemento) {
                          const QVariant idComplemento =
                              complemento.fieldByName(QStringLiteral("ID_CTE_COMPLEMENTO")).value();
                          escreverGrupo(linhas, componentes.abrir({{"ID_CTE_COMPLEMENTO", idComplemento}}),
                                        "incluircompComp", "salvarcompComp");
                      });
    }
    escreverGrupo(linhas, "Q_TagsCTeValePedagio", kSqlCTeValePedagio, {{"ID_CTE", id}}, "incluirvalePed",
                  "salvarvalePed");
    {
        ConsultaTags veiculos("Q_TagsCTeVeiculos", kSqlCTeVeiculos);
        escreverObservacoes(linhas, veiculos.abrir({{"ID_CTE", id}}), "incluirveic", "salvarveic");
    }
    {
        ConsultaTags motoristas("Q_TagsCTeMotoristas", kSqlCTeMotoristas);
        escreverObservacoes(linhas, motoristas.abrir({{"ID_CTE", id}}), "incluirmoto", "salvarmoto");
    }
    gravarTX2CTe(cte);
}
