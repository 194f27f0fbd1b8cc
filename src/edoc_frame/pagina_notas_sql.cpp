/*
 * Builds the SQL texts behind the lists of notes and their observations; it runs nothing, and the
 * named parameters are left for the caller to bind. situacaoNota, modo and colunasLista return
 * fragments with no comma at the end, and ordemCompra puts them together into a full SELECT. The
 * fragments count on the aliases N for NOTA_FISCAL and X for NOTA_FISCAL_NFE, so a statement that
 * uses them has to join both under those names.
 */
#include "edoc_frame/pagina_notas_sql.h"

#include "edoc_core/horario_mdfe.h"

namespace edoc::sql_nfe {

QString situacaoNota()
{
    // The database's one name for each status, as every page of notes shows it.
    return QStringLiteral("NVL(SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100), 'Desconhecida')");
}
QString modo()
{
    // A null FORMA_EMISSAO counts as 1, and the last argument catches codes outside 1 to 7, so
    // both null and 9 read 'Normal'.
    return QStringLiteral(
        "DECODE(NVL(N.FORMA_EMISSAO, 1), 1, 'Normal', 2, 'Contingência FS', 3, 'Contingência SCAN', "
        "4, 'Contingência EPEC', 5, 'Contingência FS-DA', 6, 'Contingência SVC-AN', 7, 'Contingência "
        "SVC-RS', "
        "'Normal')");
}

// The columns the notes' lists share.
QString colunasLista()
{
    // X may come from an outer join. Without its row MODELO falls back to '55', while CRIACAO is a
    // lone space, because Oracle joins nulls as empty text.
    return QStringLiteral(
               "DECODE(N.TIPO_DOCUMENTO, 1, 'S', 'E') TIPO, NVL(X.MODELO, '55') MODELO, X.ESPECIE, "
               "N.SERIE, N.NUMERO_DOCUMENTO, ") +
           situacaoNota() + QStringLiteral(" SITUACAO_NOTA, ") + modo() +
           QStringLiteral(
               " MODO, N.CATEGORIA, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, "
               "X.DATA_HORA_SAIDA DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, "
               "X.USUARIO_CRIACAO || ' ' || TO_CHAR(X.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO, "
               "N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, "
               "N.FORMA_EMISSAO, ") +
           colunasDoEstadoDaEmpresa(QStringLiteral("N.CODIGO_EMPRESA"));
}

QString notasDestinadas()
{
    // SITUACAO here is the import status of NOTA_ENTRADA, not the note's own, hence a DECODE of
    // its own instead of situacaoNota. A note of a company outside EMPRESAS_PERMITIDAS gives no
    // row.
    return QStringLiteral(
        "SELECT /*PRG#5001*/ N.ID_NOTA_FISCAL, E.IMPORTADA, E.ESPECIE, D.CODIGO_ENTIDADE CODIGO, D.NOME, "
        "N.DATA_EMISSAO, N.VALOR_TOTAL, N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, E.SITUACAO_IMPORTACAO "
        "SITUACAO, "
        "DECODE(E.SITUACAO_IMPORTACAO, 'A', 'Aberta', 'F', 'Fechada', 'C', 'Cancelada', 'R', 'Denegada', "
        "'D', 'Divergencias', 'V', 'Advertencias', 'O', 'Ag. Análise', 'L', 'Análisado', 'Desconhecida') "
        "SITUACAO_NOTA, "
        "'Importação DFe' MODO, '-' PROTOCOLO, N.CODIGO_EMPRESA, ") +
           colunasDoEstadoEmitente(QStringLiteral("D.UF")) +
           QStringLiteral(" FROM MERVA_MAT.NOTA_ENTRADA E JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = E.ID_NOTA_FISCAL "
        "LEFT JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = E.ID_ENTIDADE_EMITENTE "
        "WHERE E.ID_NOTA_FISCAL = :id_nota_fiscal "
        "AND N.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM MERVA.EMPRESAS_PERMITIDAS P)");
}

QString ordemCompra()
{
    // An ACERTO in 'F' lists all its notes; in another state a note needs status 'A', 'C' or 'G',
    // or the ACERTO must be in 'C' with link type 'F', 'P' or 'D'. So under a 'C' one, a note in
    // 'D' linked as 'P' is listed.
    return QStringLiteral("SELECT /*PRG#5002*/ DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, ") +
           colunasLista() +
           QStringLiteral(" FROM MERVA_PEC.ACERTO A "
                          "JOIN MERVA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO "
                          "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = AN.ID_NOTA_FISCAL "
                          "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                          "WHERE A.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado "
                          "AND (A.SITUACAO = 'F' OR N.SITUACAO IN ('A', 'C', 'G') "
                          "OR (A.SITUACAO = 'C' AND AN.TIPO IN ('F', 'P', 'D'))) "
                          "ORDER BY N.TIPO_DOCUMENTO, N.ID_NOTA_FISCAL");
}

QString observacoes()
{
    // TIPO tells which table a row came from, 'ne' for NOTA_ENTRADA and 'ns' for NOTA_SAIDA. UNION
    // ALL merges nothing, so a note present in both would give two rows.
    return QStringLiteral("SELECT /*PRG#5004*/ 'ne' TIPO, E.OBSERVACOES_ADICIONAIS OBSERVACOES, E.ID_NOTA_FISCAL "
                          "FROM MERVA_MAT.NOTA_ENTRADA E WHERE E.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
                          "UNION ALL "
                          "SELECT 'ns' TIPO, S.OBSERVACOES_CORPO OBSERVACOES, S.ID_NOTA_FISCAL "
                          "FROM MERVA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
}

} // namespace edoc::sql_nfe
