/*
 * Supports the issue of NF-e in contingency: it supplies the text of the company parameter query,
 * stores a note's issue mode through the database package, and counts the notes still waiting in
 * EPEC. The three routines share no state; the first returns SQL for its caller to bind and open,
 * while the other two run their own statement at once.
 */
#include "edoc_core/contingencia_nfe.h"

#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

// SVC is derived from the company's state: SP is in the list and gives SVC-AN, while a state
// outside it, such as BA, gives SVC-RS, as does a null one. The finance parameters come by LEFT
// JOIN, so a company without them still gets its row, with enviar_email_boleto 0.
QString sqlParametrosEdoc()
{
    return QStringLiteral(
        "SELECT /*PRG#5004*/ P.CODIGO_EMPRESA,\n"
        "       P.EDOC_MOTIVOS_CONTINGENCIA,\n"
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

void setarFormaEmissaoNFe(int id_nota, int forma_emissao, const QString& justificativa)
{
    try {
        db::Query query;
        // The COMMIT sits inside the block, so it also commits whatever else is pending in the
        // same database session. Do not call this in the middle of a transaction that may have to
        // be rolled back.
        query.setSqlText(QStringLiteral("BEGIN\n"
                                        "  MERVA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(:P_ID_NOTA, :P_FORMA_EMISSAO, :P_JUSTIFICATIVA);\n"
                                        "  COMMIT;\n"
                                        "END;"));
        query.paramByName(QStringLiteral("P_ID_NOTA")).setAsInteger(id_nota);
        query.paramByName(QStringLiteral("P_FORMA_EMISSAO")).setAsInteger(forma_emissao);
        query.paramByName(QStringLiteral("P_JUSTIFICATIVA")).setAsString(justificativa);
        query.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! ") +
                              platform::messageOf(e));
    }
}

// Characters 21 and 22 of the access key hold the document model, after state (2), year and month
// (4) and CNPJ (14); '55' keeps NF-e and leaves out NFC-e, which is '65'. A note without a key is
// not counted.
int contarNFeEpecNaoAutorizadas(double codigoEmpresa)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT /*PRG#5004*/ COUNT(*) QUANTIDADE\n"
                                    "  FROM MERVA_NFE.NOTA_FISCAL N\n"
                                    " WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                    "   AND N.CHAVE_ACESSO IS NOT NULL\n"
                                    "   AND SUBSTR(N.CHAVE_ACESSO, 21, 2) = '55'\n"
                                    "   AND N.SITUACAO = 'P'\n"
                                    "   AND N.FORMA_EMISSAO = '4'"));
    query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    query.open();
    return int(query.fields(0).asInteger());
}
