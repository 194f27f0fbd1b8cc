// The statements of the romaneio and trip inclusions, their group deletes and the import from the
// manifest's CT-e.

#include "mdfe/mdfe_sql.h"

namespace mdfe::sql {

namespace {

using frame::SituacaoDocumento;

// Cancelled and denied documents travel on no manifest.
QString naoTransportaveis()
{
    // The text goes inside a NOT IN (...). Callers compare NVL(SITUACAO, ' ') because a null
    // situation against NOT IN is never true, and the document would silently drop out.
    return letraSql(SituacaoDocumento::Cancelado) + QStringLiteral(", ") +
           letraSql(SituacaoDocumento::Denegado);
}

// The active employee behind a driver code, with the entity's CPF ...
QString condutorNovo(const QString& codigoMotorista)
{
    // The argument is spliced in as SQL, so it must be a column of the calling query, not a value.
    // The trailing space matters: callers write WHERE or the next clause right after this text.
    return QStringLiteral("LEFT JOIN MERVA_RH.V_FUNCIONARIO_ATIVO F ON F.CODIGO_FUNCIONARIO = %1 "
                          "LEFT JOIN MERVA_VEN.ENTIDADE EF ON EF.ID_ENTIDADE = F.ID_ENTIDADE ")
        .arg(codigoMotorista);
}

// ... taken only when there is one and that person does not drive this manifest yet.
QString condutorForaDoManifesto()
{
    // The first test undoes the LEFT JOIN on F: without an active employee the query returns no
    // row at all, vehicle columns included. A missing entity EF only leaves the CPF null.
    return QStringLiteral(
        "F.ID_ENTIDADE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_MOTORISTA M "
        "WHERE M.ID_MDFE = :ID_MDFE AND M.ID_ENTIDADE = F.ID_ENTIDADE)");
}

// The aliases F and EF come from condutorNovo, so a query using these columns must also include
// its joins.
QString colunasCondutor()
{
    return QStringLiteral("F.ID_ENTIDADE ID_MOTORISTA, F.NOME NOME_MOTORISTA, "
                          "F.CODIGO_FUNCIONARIO, MERVA.SO_NUMERO(EF.CPF_CNPJ) CPF_MOTORISTA");
}

} // namespace

// The inner joins count only the notes left after the situation filter: three notes with one
// cancelled show 2, and a romaneio with none left is not listed. NOT EXISTS has no manifest
// filter, so a single document on any manifest hides the whole romaneio.
QString pesquisaRomaneios()
{
    return QStringLiteral(
               "SELECT R.SEQUENCIAL_ROMANEIO \"Romaneio\", R.PLACA_VEICULO \"Placa\", R.DATA \"Data\", "
               "COUNT(*) \"Documentos\" FROM MERVA_VEN.ROMANEIO R "
               "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
               "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
               "AND NVL(N.SITUACAO, ' ') NOT IN (%1) "
               "WHERE NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_DOCUMENTO D "
               "WHERE D.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
               "GROUP BY R.SEQUENCIAL_ROMANEIO, R.PLACA_VEICULO, R.DATA ORDER BY R.DATA DESC")
        .arg(naoTransportaveis());
}

// A manifest document points to the trip's order row, not to the trip, so the NOT EXISTS goes back
// through CTE_VIAGEM_PEDIDO. One order already on a manifest hides the whole trip. The issuer is a
// LEFT JOIN so that a trip without one is still listed.
QString pesquisaViagens()
{
    return QStringLiteral(
               "SELECT V.ID_CTE_VIAGEM \"Viagem\", E.NOME \"Emitente\", V.DATA_EMISSAO \"Data Emissão\", "
               "COUNT(*) \"Documentos\" FROM MERVA_FIS.CTE_VIAGEM V "
               "JOIN MERVA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM "
               "JOIN MERVA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE AND NVL(C.SITUACAO, ' ') NOT IN (%1) "
               "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = V.ID_EMITENTE "
               "WHERE NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_DOCUMENTO D "
               "JOIN MERVA_FIS.CTE_VIAGEM_PEDIDO P ON P.ID_CTE_VIAGEM_PEDIDO = D.ID_CTE_VIAGEM_PEDIDO "
               "WHERE P.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM) "
               "GROUP BY V.ID_CTE_VIAGEM, E.NOME, V.DATA_EMISSAO ORDER BY V.DATA_EMISSAO DESC")
        .arg(naoTransportaveis());
}

QString condutorDoRomaneio()
{
    return QStringLiteral("SELECT R.CODIGO_VEICULO, R.NUMERO_LACRE, %1 FROM MERVA_VEN.ROMANEIO R %2"
                          "WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO AND %3")
        .arg(colunasCondutor(), condutorNovo(QStringLiteral("R.CODIGO_MOTORISTA")),
             condutorForaDoManifesto());
}

// Gives one row per trip driver still missing from the manifest, with the same four vehicle codes
// repeated on each. No row means that no driver is left to add, not that the trip has no vehicles.
QString condutoresDaViagem()
{
    return QStringLiteral(
               "SELECT V.CODIGO_VEICULO, V.CODIGO_VEICULO2, V.CODIGO_VEICULO3, V.CODIGO_VEICULO4, %1 "
               "FROM MERVA_FIS.CTE_VIAGEM V "
               "JOIN MERVA_FIS.CTE_VIAGEM_MOTORISTA VM ON VM.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM %2"
               "WHERE V.ID_CTE_VIAGEM = :VIAGEM AND %3 ORDER BY VM.ID_CTE_VIAGEM_MOTORISTA")
        .arg(colunasCondutor(), condutorNovo(QStringLiteral("VM.CODIGO_MOTORISTA")),
             condutorForaDoManifesto());
}

QString ciotDoManifesto()
{
    return QStringLiteral("SELECT ID_MDFE_CIOT FROM MERVA_FIS.MDFE_CIOT "
                          "WHERE ID_MDFE = :ID_MDFE AND REGISTRO_CIOT = :REGISTRO_CIOT");
}

// Matches by policy number, or by insurer when neither side has a number. The explicit IS NULL
// tests are needed because null = null is not true in SQL, and the NVL pair lets two missing CNPJs
// match. The outer parentheses keep the OR within this manifest.
QString seguroDoManifesto()
{
    return QStringLiteral("SELECT ID_MDFE_SEGURO FROM MERVA_FIS.MDFE_SEGURO "
                          "WHERE ID_MDFE = :ID_MDFE AND (NUMERO_APOLICE = :NUMERO_APOLICE "
                          "OR (NUMERO_APOLICE IS NULL AND :NUMERO_APOLICE IS NULL "
                          "AND NVL(CNPJ_SEGURADORA, ' ') = NVL(:CNPJ_SEGURADORA, ' '))) "
                          "ORDER BY ID_MDFE_SEGURO");
}

QString averbacaoDoSeguro()
{
    return QStringLiteral("SELECT ID_MDFE_SEGURO_AVERBACAO FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO "
                          "WHERE ID_MDFE_SEGURO = :ID_MDFE_SEGURO AND NUMERO_AVERBACAO = :NUMERO_AVERBACAO");
}

// One equal identifier is enough. A null bind makes its own comparison unknown and the OR passes
// over it, so only the filled identifiers count; with all three null nothing is found.
QString contratanteDoManifesto()
{
    return QStringLiteral(
        "SELECT ID_MDFE_CONTRATANTE FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = :ID_MDFE "
        "AND (CNPJ_CONTRATANTE = :CNPJ_CONTRATANTE OR CPF_CONTRATANTE = :CPF_CONTRATANTE "
        "OR ID_ESTRANGEIRO = :ID_ESTRANGEIRO)");
}

// MIN keeps the city subquery to one value when several cities share an IBGE code; more than one
// row there would raise an error, and a join would repeat the note. An unknown code gives a null
// ID_CIDADE.
QString notasDoRomaneio()
{
    return QStringLiteral(
               "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.CODIGO_MUNICIPIO_DEST, "
               "N.MUNICIPIO_DEST, N.CHAVE_ACESSO, N.VALOR_TOTAL, N.PESO_BRUTO, N.NUMERO_DOCUMENTO, "
               "NS.SEQUENCIAL_PEDIDO, (SELECT MIN(CI.ID_CIDADE) FROM MERVA_FIN.CIDADE CI "
               "WHERE CI.CODIGO_MUNICIPIO_IBGE = N.CODIGO_MUNICIPIO_DEST) ID_CIDADE "
               "FROM MERVA_MAT.NOTA_SAIDA NS JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = "
               "NS.ID_NOTA_FISCAL "
               "WHERE NS.SEQUENCIAL_ROMANEIO = :ROMANEIO AND NVL(N.SITUACAO, ' ') NOT IN (%1) "
               "ORDER BY NS.SEQUENCIAL_NOTA_SAIDA")
        .arg(naoTransportaveis());
}

// The weight is summed in a subquery so that several cargo lines do not multiply the order's row.
// Unit '01' counts as it is, '02' times 1000 and the others as 0: 500 of '01' plus 2 of '02' give
// 2500. A CT-e without cargo lines gets 0 through the outer NVL.
QString ctesDaViagem()
{
    return QStringLiteral(
               "SELECT VP.ID_CTE_VIAGEM_PEDIDO, C.ID_CTE, C.SERIE, C.DATA_EMISSAO, C.TOMADOR_RAZAO_SOCIAL, "
               "C.ID_CIDADE_FIM_PRESTACAO, C.CHAVE_ACESSO, C.NUMERO_DOCUMENTO, NVL(C.VALOR_TOTAL_CARGA, 0) "
               "VALOR_TOTAL, "
               "NVL((SELECT SUM(CASE CG.CODIGO_UNIDADE_MEDIDA WHEN '01' THEN CG.QUANTIDADE "
               "WHEN '02' THEN CG.QUANTIDADE * 1000 ELSE 0 END) FROM MERVA_FIS.CTE_CARGA CG "
               "WHERE CG.ID_CTE = C.ID_CTE), 0) PESO_TOTAL, CI.CODIGO_MUNICIPIO_IBGE, CI.DESCRICAO "
               "FROM MERVA_FIS.CTE_VIAGEM_PEDIDO VP JOIN MERVA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE "
               "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = C.ID_CIDADE_FIM_PRESTACAO "
               "WHERE VP.ID_CTE_VIAGEM = :VIAGEM AND NVL(C.SITUACAO, ' ') NOT IN (%1) "
               "ORDER BY VP.ID_CTE_VIAGEM_PEDIDO")
        .arg(naoTransportaveis());
}

// Reads FUNCIONARIO instead of the active-employee view, so a driver who has since left that view
// is still found for the delete. Without a driver the row still comes, with a null ID_MOTORISTA,
// and excluiRomaneio then removes documents but no driver.
QString romaneioComMotorista()
{
    return QStringLiteral(
        "SELECT R.SEQUENCIAL_ROMANEIO, F.ID_ENTIDADE ID_MOTORISTA FROM MERVA_VEN.ROMANEIO R "
        "LEFT JOIN MERVA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA "
        "WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO");
}

// Both deletes and the COMMIT run as one PL/SQL block. The COMMIT ends the session's transaction,
// so the caller cannot roll back afterwards and its own pending changes are committed too.
QString excluiRomaneio()
{
    return QStringLiteral("BEGIN "
                          "DELETE FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID_MDFE "
                          "AND SEQUENCIAL_ROMANEIO = :ROMANEIO; "
                          "DELETE FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID_MDFE "
                          "AND ID_ENTIDADE = :ID_MOTORISTA; "
                          "COMMIT; "
                          "END;");
}

// Needs no driver lookup beforehand, unlike excluiRomaneio: the subqueries find the trip's orders
// and drivers from the trip key. It commits inside the block in the same way.
QString excluiViagem()
{
    return QStringLiteral(
        "BEGIN "
        "DELETE FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID_MDFE AND ID_CTE_VIAGEM_PEDIDO IN "
        "(SELECT VP.ID_CTE_VIAGEM_PEDIDO FROM MERVA_FIS.CTE_VIAGEM_PEDIDO VP "
        "WHERE VP.ID_CTE_VIAGEM = :ID_CTE_VIAGEM); "
        "DELETE FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID_MDFE AND ID_ENTIDADE IN "
        "(SELECT F.ID_ENTIDADE FROM MERVA_FIS.CTE_VIAGEM_MOTORISTA VM "
        "JOIN MERVA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = VM.CODIGO_MOTORISTA "
        "WHERE VM.ID_CTE_VIAGEM = :ID_CTE_VIAGEM); "
        "COMMIT; "
        "END;");
}

// Cancelled and denied CT-e come too, since there is no situation filter here, unlike
// segurosDosCtes. Documents without a CT-e fall out through the join.
QString ctesDoManifesto()
{
    return QStringLiteral("SELECT C.* FROM MERVA_FIS.CTE C "
                          "JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_CTE = C.ID_CTE "
                          "WHERE D.ID_MDFE = :ID_MDFE ORDER BY D.ID_MDFE_DOCUMENTO");
}

// The receipt number identifies a voucher: one already stored on this manifest is left out, so a
// repeated import brings only the new ones.
QString valesPedagioNovos()
{
    return QStringLiteral(
        "SELECT VP.CNPJ_FORNECEDOR, VP.NUMERO_COMPROVANTE, VP.CNPJ_PAGAMENTO, VP.VALOR_VALE_PEDAGIO "
        "FROM MERVA_FIS.CTE_VALE_PEDAGIO VP JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_CTE = VP.ID_CTE "
        "WHERE D.ID_MDFE = :ID_MDFE AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_VALE_PEDAGIO V "
        "WHERE V.ID_MDFE = :ID_MDFE AND V.VALE_PEDAGIO_NUM_COMPROVANTE = VP.NUMERO_COMPROVANTE) "
        "ORDER BY D.ID_MDFE_DOCUMENTO, VP.ID_CTE_VALE_PEDAGIO");
}

// The policy, insurer CNPJ and endorsement columns carry the names of the binds in
// seguroDoManifesto and averbacaoDoSeguro. TRIM turns an all-blank endorsement number into null in
// Oracle. TOMADOR_CNPJ holds the CPF when the payer has no CNPJ.
QString segurosDosCtes()
{
    return QStringLiteral("SELECT S.RESPONSAVEL_SEGURO, SG.NOME_SEGURADORA, E.CPF_CNPJ CNPJ_SEGURADORA, "
                          "TRIM(S.NUMERO_AVERBACAO) NUMERO_AVERBACAO, S.NUMERO_APOLICE, "
                          "NVL(C.TOMADOR_CNPJ, C.TOMADOR_CPF) TOMADOR_CNPJ "
                          "FROM MERVA_FIS.CTE_SEGURO S JOIN MERVA_FIS.CTE C ON C.ID_CTE = S.ID_CTE "
                          "JOIN MERVA_FIS.MDFE_DOCUMENTO D ON D.ID_CTE = C.ID_CTE "
                          "JOIN MERVA_FIS.SEGURADORA SG ON SG.ID_SEGURADORA = S.ID_SEGURADORA "
                          "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = SG.ID_ENTIDADE "
                          "WHERE D.ID_MDFE = :ID_MDFE AND NVL(C.SITUACAO, ' ') NOT IN (%1) "
                          "ORDER BY D.ID_MDFE_DOCUMENTO, S.ID_CTE_SEGURO")
        .arg(naoTransportaveis());
}

} // namespace mdfe::sql
