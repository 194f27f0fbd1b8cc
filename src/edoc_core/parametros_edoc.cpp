#include "edoc_core/parametros_edoc.h"

QString sqlParametrosEdoc()
{
    return QStringLiteral(
        "SELECT /*PRG#5004*/ P.CODIGO_EMPRESA,\n"
        "       P.EDOC_HOST,\n"
        "       P.EDOC_PORTA,\n"
        "       P.EDOC_GRUPO,\n"
        "       P.EDOC_USUARIO,\n"
        "       P.EDOC_SENHA,\n"
        "       P.EDOC_DELIMITADOR,\n"
        "       P.EDOC_MOTIVOS_CONTINGENCIA,\n"
        "       P.IMPRESSORAS_EDOC,\n"
        "       MERVA.SO_NUMERO(E.CGC) CNPJ,\n"
        "       CASE WHEN E.UF IN ('AC', 'AL', 'AP', 'DF', 'ES', 'MG', 'PB', 'RJ', 'RN', 'RO', 'RR', 'RS', 'SC',\n"
        "                          'SE', 'SP', 'TO') THEN 'SVC-AN' ELSE 'SVC-RS' END SVC,\n"
        "       NVL(P.QTD_DIAS_NOTIFICACAO, 50) QTD_DIAS_NOTIFICACAO,\n"
        "       E.CIDADE,\n"
        "       NVL(F.ENVIAR_EMAIL_BOLETO, 0) ENVIAR_EMAIL_BOLETO,\n"
        "       NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE,\n"
        "       P.ID_CSRT_RESP_TECNICO,\n"
        "       NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,\n"
        "       P.ATIVA_CONTROLE_EPEC,\n"
        "       NVL(P.CONTROLE_EPEC_INTERVALO, 0) CONTROLE_EPEC_INTERVALO,\n"
        "       P.ARQUIVO_LOGO,\n"
        "       P.ARQUIVO_RTM\n"
        "  FROM MERVA_NFE.PARAMETROS P\n"
        "  JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        "  LEFT JOIN MERVA_FIN.PARAMETROS F ON F.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}
