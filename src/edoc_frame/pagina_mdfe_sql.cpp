// The statements of the managers' MDF-e page.
#include "edoc_frame/pagina_mdfe_sql.h"

#include "edoc_core/horario_mdfe.h"

namespace edoc::sql_mdfe {

namespace {

// The columns the page lists; `selecao` is the tick every row starts with.
QString colunas(const char* tag, const char* selecao)
{
    return QStringLiteral(
               "SELECT /*PRG#%1*/ %2 SEL,\n"
               "       M.MODELO_CODIGO_DOCUMENTO,\n"
               "       'MDF' ESPECIE,\n"
               "       M.SERIE,\n"
               "       M.NUMERO_MDFE,\n"
               "       M.ID_MDFE,\n"
               "       SUBSTR(MERVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) "
               "DESCRICAO_SITUACAO,\n"
               "       SUBSTR(MERVA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO,\n"
               "       SUBSTR(MERVA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) "
               "DESCRICAO_TIPO_EMITENTE,\n"
               "       M.EMITENTE_ID_ENTIDADE,\n"
               "       M.EMITENTE_RAZAO_SOCIAL,\n"
               "       M.VEICULO1_PLACA,\n"
               "       M.DATA_EMISSAO,\n"
               "       M.TOTAL_VALOR_MERCADORIA_TRANSP,\n"
               "       M.USUARIO_CRIACAO,\n"
               "       NVL(M.TOTAL_QUANTIDADE_CTE, 0) + NVL(M.TOTAL_QUANTIDADE_CT, 0) +\n"
               "       NVL(M.TOTAL_QUANTIDADE_NFE, 0) + NVL(M.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC,\n"
               "       M.USUARIO_CANCELAMENTO,\n"
               "       M.DATA_CANCELAMENTO,\n"
               "       M.CHAVE_ACESSO,\n"
               "       M.NUMERO_PROTOCOLO,\n"
               "       M.DATA_AUTORIZACAO,\n"
               "       M.SITUACAO_MDFE,\n"
               "       M.SITUACAO_FECHAMENTO,\n"
               "       M.FORMA_EMISSAO,\n"
               "       M.TIPO_EMITENTE,\n"
               "       M.CODIGO_EMPRESA,\n"
               "       M.SEQUENCIAL_ROMANEIO,\n"
               "       MERVA.SO_NUMERO(M.EMITENTE_CNPJ) EMITENTE_CNPJ,\n"
               "       ")
               .arg(QLatin1String(tag), QLatin1String(selecao)) +
           colunasDoEstadoEmitente(QStringLiteral("M.EMITENTE_UF"));
}

// The romaneio whose manifests a romaneio shows: its master romaneio when it is a transhipment of
// one, else itself.
const QString kRomaneioMestre = QStringLiteral(
    "NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM MERVA_VEN.ROMANEIO R\n"
    "             WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND R.TRANSBORDO_CARGA = 1),\n"
    "           :SEQUENCIAL_ROMANEIO)");

} // namespace

QString manifestosEntregues()
{
    // Key list 16 has to be filled before this is opened; an empty list gives no rows. ID_MDFE
    // breaks ties in the order, since manifests of different series can share a number.
    return colunas("5060", "1") +
           QStringLiteral(
               "\n  FROM MERVA_FIS.V_MDFE M\n"
               " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 16)\n"
               "   AND M.SITUACAO_FECHAMENTO = 'F'\n"
               " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");
}

QString manifestosRomaneioViagem()
{
    // The parentheses hold the OR together: AND binds tighter, so without them the romaneio's
    // manifests would come in whatever their SITUACAO_FECHAMENTO. For a transhipment 20 whose
    // master is 10, kRomaneioMestre gives 10; for a romaneio that is no transhipment the inner
    // select finds no row and NVL falls back to the number itself.
    return colunas("5061", "0") +
           QStringLiteral("\n  FROM MERVA_FIS.V_MDFE M\n"
                          " WHERE (M.SEQUENCIAL_ROMANEIO = ") +
           kRomaneioMestre +
           QStringLiteral(" OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)\n"
                          "   AND M.SITUACAO_FECHAMENTO = 'F'\n"
                          " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");
}

QString manifestosSelecionados()
{
    // The list's columns go on here after a comma. There is no SITUACAO_FECHAMENTO filter, unlike
    // in the two lists: whatever id stands in key list 1 comes back, in the same order as the
    // lists. The "T" is quoted inside the mask because TO_CHAR would not take it as plain text.
    return colunas("5062", "1") +
           QStringLiteral(
               ",\n"
               "       TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD\"T\"HH24:MI:SS') DATA_HORA_EVENTO,\n"
               "       M.ARQUIVO_MDFE\n"
               "  FROM MERVA_FIS.V_MDFE M\n"
               " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
               " ORDER BY M.NUMERO_MDFE, M.ID_MDFE");
}

QString manifestosRomaneioViagemIds()
{
    // UNION, not UNION ALL, so a manifest that matches both the romaneio and the trip comes once.
    // The rows have no defined order.
    return QStringLiteral("SELECT /*PRG#5063*/ M.ID_MDFE FROM MERVA_FIS.MDFE M\n"
                          " WHERE M.SEQUENCIAL_ROMANEIO = ") +
           kRomaneioMestre +
           QStringLiteral("\nUNION\n"
                          "SELECT M.ID_MDFE FROM MERVA_FIS.MDFE M WHERE M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM");
}

QString manifestosDoDocumento()
{
    // Zero marks the key that is not in use: :ID_CTE 0 with :ID_NOTA_FISCAL 500 searches by
    // invoice, the reverse by CT-e. With both different from zero neither branch holds and no row
    // comes back. The status is returned, not filtered, so the reader has to judge it.
    return QStringLiteral(
        "SELECT /*PRG#5064*/ M.ID_MDFE, M.NUMERO_MDFE, M.SITUACAO_MDFE,\n"
        "       SUBSTR(MERVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO\n"
        "  FROM MERVA_FIS.MDFE M\n"
        "  JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_MDFE = M.ID_MDFE\n"
        " WHERE (:ID_CTE = 0 AND D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)\n"
        "    OR (:ID_NOTA_FISCAL = 0 AND D.ID_CTE = :ID_CTE)");
}

QString observacaoMDFe()
{
    // TIPO and OBSERVACOES have the same names as in sql_nfe::observacoes, where the kinds are
    // 'ne' and 'ns'.
    return QStringLiteral(
        "SELECT /*PRG#5065*/ 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES, M.ID_MDFE,\n"
        "       M.SITUACAO_MDFE\n"
        "  FROM MERVA_FIS.MDFE M\n"
        " WHERE M.ID_MDFE = :ID_MDFE");
}

} // namespace edoc::sql_mdfe
