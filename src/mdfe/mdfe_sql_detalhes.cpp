// The statements of the manifest's detail data sets and of its fixed lookup lists.

#include "mdfe/mdfe_sql.h"

namespace mdfe::sql {

namespace {

// Insert, update and delete by the key, over the given columns (key first).
db::UpdateSql gravacaoPorChave(const QString& tabela, const QStringList& colunas, bool comAtualizacao = true)
{
    const QString& chave = colunas.first();
    QStringList valores, atribuicoes;
    for (const QString& c : colunas) {
        valores << QLatin1Char(':') + c;
        if (c != chave)
            atribuicoes << c + QStringLiteral(" = :") + c;
    }
    db::UpdateSql gravacao;
    gravacao.insertSql = QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") +
                         colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                         valores.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (comAtualizacao)
        gravacao.modifySql = QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") +
                             atribuicoes.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + chave +
                             QStringLiteral(" = :OLD_") + chave;
    gravacao.deleteSql = QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ") + chave +
                         QStringLiteral(" = :OLD_") + chave;
    return gravacao;
}

QStringList lista(std::initializer_list<const char*> nomes)
{
    QStringList l;
    for (const char* n : nomes)
        l << QLatin1String(n);
    return l;
}

// Every column of MERVA_FIS.MDFE_DOCUMENTO, as the insert and update statements write them.
const QStringList& colunasDocumento()
{
    static const QStringList colunas = lista({"ID_MDFE_DOCUMENTO",
                                              "ID_MDFE",
                                              "MODELO_TIPO",
                                              "CHAVE_ACESSO",
                                              "NUMERO_DOCUMENTO",
                                              "SERIE",
                                              "DATA_EMISSAO",
                                              "VALOR_TOTAL_CARGA",
                                              "PESO_TOTAL_CARGA",
                                              "MUNICIPIO_DESCARREGAMENTO_ID",
                                              "MUNICIPIO_DESCARREGAMENTO_COD",
                                              "MUNICIPIO_DESCARREGAMENTO_NOM",
                                              "MUNICIPIO_CARREGAMENTO_ID",
                                              "MUNICIPIO_CARREGAMENTO_COD",
                                              "MUNICIPIO_CARREGAMENTO_NOM",
                                              "EMITENTE_PIN_SUFRAMA",
                                              "EMITENTE_ID_ENTIDADE",
                                              "EMITENTE_CNPJ",
                                              "EMITENTE_UF",
                                              "ID_NOTA_FISCAL",
                                              "ID_CTE",
                                              "INFORMAR_CTE_NFE",
                                              "DESTINATARIO_ID_ENTIDADE",
                                              "SEQUENCIAL_ROMANEIO",
                                              "SEQUENCIAL_PEDIDO",
                                              "ID_CTE_VIAGEM_PEDIDO"});
    return colunas;
}

// The columns of MERVA_FIS.MDFE_PAGAMENTO_FRETE the freight payments write.
const QStringList& colunasPagamentoFrete()
{
    static const QStringList colunas =
        lista({"ID_MDFE_PAGAMENTO_FRETE", "ID_MDFE", "ID_RESPONSAVEL_PAGAMENTO", "TIPO_PAGAMENTO",
               "VALOR_TOTAL_FRETE", "CNPJ_EPEF", "CODIGO_BANCO", "AGENCIA", "DIGITO_AGENCIA", "CHAVE_PIX",
               "VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
               "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"});
    return colunas;
}

} // namespace

QString consultaDocumentos()
{
    const QStringList& colunas = colunasDocumento();
    // One document kind at a time (:MODELO_TIPO), as the documents page shows them.
    return QStringLiteral("SELECT D.") + colunas.join(QStringLiteral(", D.")) +
           QStringLiteral(
               ", C.TOMADOR_RAZAO_SOCIAL, C.ID_CTE_VIAGEM, E.NOME RAZAO_SOCIAL, E.CODIGO_ENTIDADE, "
               "CI.UF FROM MERVA_FIS.MDFE_DOCUMENTO D "
               "LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
               "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = D.DESTINATARIO_ID_ENTIDADE "
               "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID "
               "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = :MODELO_TIPO "
               "ORDER BY D.ID_MDFE_DOCUMENTO");
}

db::UpdateSql gravacaoDocumentos()
{
    const QStringList& colunas = colunasDocumento();
    // One document kind at a time (:MODELO_TIPO), as the documents page shows them.
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_DOCUMENTO"), colunas);
}

QString consultaMotoristas()
{
    return QStringLiteral(
        "SELECT M.ID_MDFE_MOTORISTA, M.ID_MDFE, M.ID_ENTIDADE, M.NOME, M.CPF, F.CODIGO_FUNCIONARIO "
        "FROM MERVA_FIS.MDFE_MOTORISTA M "
        "JOIN MERVA_RH.V_FUNCIONARIO_ATIVO F ON F.ID_ENTIDADE = M.ID_ENTIDADE "
        "WHERE M.ID_MDFE = :ID_MDFE ORDER BY M.ID_MDFE_MOTORISTA");
}

db::UpdateSql gravacaoMotoristas()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_MOTORISTA"),
                            lista({"ID_MDFE_MOTORISTA", "ID_MDFE", "ID_ENTIDADE", "NOME", "CPF"}));
}

QString consultaValesPedagio()
{
    return QStringLiteral(
        "SELECT ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALE_PEDAGIO_FORNECEDOR_CNPJ, "
        "VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALE_PEDAGIO_NUM_COMPROVANTE, TIPO, COMBINACAO_VEICULAR, "
        "NVL(VALOR, 0) VALOR FROM MERVA_FIS.MDFE_VALE_PEDAGIO WHERE ID_MDFE = :ID_MDFE "
        "ORDER BY ID_MDFE_VALE_PEDAGIO");
}

db::UpdateSql gravacaoValesPedagio()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_VALE_PEDAGIO"),
                            lista({"ID_MDFE_VALE_PEDAGIO", "ID_MDFE", "VALE_PEDAGIO_FORNECEDOR_CNPJ",
                                   "VALE_PEDAGIO_RESPONSAVEL_CNPJ", "VALE_PEDAGIO_NUM_COMPROVANTE", "TIPO",
                                   "COMBINACAO_VEICULAR", "VALOR"}));
}

QString consultaCiots()
{
    return QStringLiteral(
        "SELECT ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT FROM MERVA_FIS.MDFE_CIOT "
        "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CIOT");
}

// Rows typed into the grid are written, stored ones included.
db::UpdateSql gravacaoCiots()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_CIOT"),
                            lista({"ID_MDFE_CIOT", "ID_MDFE", "CNPJ_RESPONSAVEL_CIOT", "REGISTRO_CIOT"}));
}

QString consultaLacres()
{
    return QStringLiteral("SELECT ID_MDFE_LACRE, ID_MDFE, LACRE FROM MERVA_FIS.MDFE_LACRE "
                          "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_LACRE");
}

db::UpdateSql gravacaoLacres()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_LACRE"),
                            lista({"ID_MDFE_LACRE", "ID_MDFE", "LACRE"}));
}

QString consultaPercurso()
{
    return QStringLiteral("SELECT P.ID_MDFE_UF_PERCURSO, P.ID_MDFE, P.UF, P.UF_CODIGO, "
                          "E.NOME ESTADO FROM MERVA_FIS.MDFE_UF_PERCURSO P "
                          "LEFT JOIN MERVA_MAT.ESTADO E ON E.UF = P.UF "
                          "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_UF_PERCURSO");
}

db::UpdateSql gravacaoPercurso()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_UF_PERCURSO"),
                            lista({"ID_MDFE_UF_PERCURSO", "ID_MDFE", "UF", "UF_CODIGO"}), false);
}

QString consultaContratantes()
{
    return QStringLiteral(
        "SELECT ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, CPF_CONTRATANTE, ID_ESTRANGEIRO, "
        "NOME_CONTRATANTE, NUMERO_CONTRATO, VALOR_GLOBAL_CONTRATO FROM MERVA_FIS.MDFE_CONTRATANTE "
        "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CONTRATANTE");
}

db::UpdateSql gravacaoContratantes()
{
    return gravacaoPorChave(
        QStringLiteral("MERVA_FIS.MDFE_CONTRATANTE"),
        lista({"ID_MDFE_CONTRATANTE", "ID_MDFE", "CNPJ_CONTRATANTE", "CPF_CONTRATANTE", "ID_ESTRANGEIRO",
               "NOME_CONTRATANTE", "NUMERO_CONTRATO", "VALOR_GLOBAL_CONTRATO"}));
}

QString consultaSeguros()
{
    return QStringLiteral(
        "SELECT ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, CNPJ_SEGURADORA, "
        "NUMERO_APOLICE, NUMERO_AVERBACAO, CNPJ_RESPONSAVEL, "
        "DECODE(RESPONSAVEL_SEGURO, 1, 'Emitente do MDF-e', 4, 'Emitente do MDF-e', "
        "2, 'Tomador de Serviço', 5, 'Tomador de Serviço', NULL) DESCRICAO_RESPONSAVEL "
        "FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_SEGURO");
}

db::UpdateSql gravacaoSeguros()
{
    return gravacaoPorChave(
        QStringLiteral("MERVA_FIS.MDFE_SEGURO"),
        lista({"ID_MDFE_SEGURO", "ID_MDFE", "RESPONSAVEL_SEGURO", "NOME_SEGURADORA", "CNPJ_SEGURADORA",
               "NUMERO_APOLICE", "NUMERO_AVERBACAO", "CNPJ_RESPONSAVEL"}));
}

QString consultaPagamentosFrete()
{
    const QStringList& colunas = colunasPagamentoFrete();
    return QStringLiteral("SELECT P.") + colunas.join(QStringLiteral(", P.")) +
           QStringLiteral(", E.FANTASIA, B.NOME NOME_BANCO, "
                          "DECODE(P.TIPO_PAGAMENTO, 0, 'Pagamento a Vista', 1, 'Pagamento a Prazo') "
                          "DESC_PAGAMENTO "
                          "FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE P "
                          "JOIN MERVA_FIS.MDFE M ON M.ID_MDFE = P.ID_MDFE "
                          "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO "
                          "LEFT JOIN MERVA_FIN.BANCO B ON B.CODIGO_BANCO = P.CODIGO_BANCO "
                          "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_PAGAMENTO_FRETE");
}

db::UpdateSql gravacaoPagamentosFrete()
{
    const QStringList& colunas = colunasPagamentoFrete();
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_PAGAMENTO_FRETE"), colunas);
}

QString totais()
{
    return QStringLiteral("SELECT SUM(CASE WHEN D.MODELO_TIPO = 4 THEN 1 ELSE 0 END) QUANTIDADE_NF, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 3 THEN 1 ELSE 0 END) QUANTIDADE_NFE, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 2 THEN 1 ELSE 0 END) QUANTIDADE_CT, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 1 THEN 1 ELSE 0 END) QUANTIDADE_CTE, "
                          "CASE WHEN SUM(CASE WHEN D.MODELO_TIPO = 1 THEN 1 ELSE 0 END) > 0 THEN "
                          "SUM(NVL(C.VALOR_TOTAL_CARGA, 0)) "
                          "ELSE SUM(NVL(D.VALOR_TOTAL_CARGA, 0)) END VALOR_TOTAL_CARGA, "
                          "SUM(NVL(D.PESO_TOTAL_CARGA, 0)) PESO_TOTAL_CARGA "
                          "FROM MERVA_FIS.MDFE_DOCUMENTO D LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
                          "WHERE D.ID_MDFE = :ID_MDFE");
}

QString tipoEmitente()
{
    return QStringLiteral("SELECT 1 CODIGO, 'Prestação de Serviço de Transporte' DESCRICAO FROM DUAL "
                          "UNION ALL SELECT 2, 'Transportador de Carga Própria' FROM DUAL");
}

QString modalidade()
{
    return QStringLiteral(
        "SELECT 1 CODIGO, 'Rodoviário' DESCRICAO FROM DUAL UNION ALL SELECT 2, 'Aéreo' FROM DUAL "
        "UNION ALL SELECT 3, 'Aquaviário' FROM DUAL UNION ALL SELECT 4, 'Ferroviário' FROM DUAL");
}

QString tipoTransportador()
{
    return QStringLiteral("SELECT 'NS' CODIGO, 'Não selecionado' DESCRICAO FROM DUAL "
                          "UNION ALL SELECT 'ETC', 'ETC' FROM DUAL UNION ALL SELECT 'TAC', 'TAC' FROM DUAL "
                          "UNION ALL SELECT 'CTC', 'CTC' FROM DUAL");
}

QString unidadeMedida()
{
    return QStringLiteral(
        "SELECT '01' CODIGO, 'KG' DESCRICAO FROM DUAL UNION ALL SELECT '02', 'Tonelada' FROM DUAL");
}

QString estados()
{
    return QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ, UF FROM MERVA_MAT.ESTADO ORDER BY UF");
}

QString tipoCarga()
{
    return QStringLiteral("SELECT * FROM MERVA_FIS.V_TIPO_CARGA");
}

} // namespace mdfe::sql
