#include "mdfe/mdfe_detalhes_manifesto.h"

#include "frame/U_MERVA.h"
#include "platform/db/query.h"

#include <QStringList>

namespace mdfe::detalhes {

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

} // namespace

const Detalhe& documentos()
{
    // Every column of the table, as the insert and update statements write them.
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
    // One document kind at a time (:MODELO_TIPO), as the documents page shows them.
    static const Detalhe d{
        "Q_Documentos",
        "MERVA_FIS.MDFE_DOCUMENTO",
        "ID_MDFE_DOCUMENTO",
        "merva_fis.sq_mdfe_documento",
        QStringLiteral("SELECT D.") + colunas.join(QStringLiteral(", D.")) +
            QStringLiteral(
                ", C.TOMADOR_RAZAO_SOCIAL, C.ID_CTE_VIAGEM, E.NOME RAZAO_SOCIAL, E.CODIGO_ENTIDADE, "
                "CI.UF FROM MERVA_FIS.MDFE_DOCUMENTO D "
                "LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
                "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = D.DESTINATARIO_ID_ENTIDADE "
                "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID "
                "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = :MODELO_TIPO "
                "ORDER BY D.ID_MDFE_DOCUMENTO"),
        gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_DOCUMENTO"), colunas)};
    return d;
}

const Detalhe& motorista()
{
    static const Detalhe d{
        "Q_Motorista",
        "MERVA_FIS.MDFE_MOTORISTA",
        "ID_MDFE_MOTORISTA",
        "MERVA_FIS.SQ_MDFE_MOTORISTA",
        QStringLiteral(
            "SELECT M.ID_MDFE_MOTORISTA, M.ID_MDFE, M.ID_ENTIDADE, M.NOME, M.CPF, F.CODIGO_FUNCIONARIO "
            "FROM MERVA_FIS.MDFE_MOTORISTA M "
            "JOIN MERVA_RH.V_FUNCIONARIO_ATIVO F ON F.ID_ENTIDADE = M.ID_ENTIDADE "
            "WHERE M.ID_MDFE = :ID_MDFE ORDER BY M.ID_MDFE_MOTORISTA"),
        gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_MOTORISTA"),
                         lista({"ID_MDFE_MOTORISTA", "ID_MDFE", "ID_ENTIDADE", "NOME", "CPF"}))};
    return d;
}

const Detalhe& valePedagio()
{
    static const Detalhe d{
        "Q_ValePedagio",
        "MERVA_FIS.MDFE_VALE_PEDAGIO",
        "ID_MDFE_VALE_PEDAGIO",
        "MERVA_FIS.SQ_MDFE_VALE_PEDAGIO",
        QStringLiteral(
            "SELECT ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALE_PEDAGIO_FORNECEDOR_CNPJ, "
            "VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALE_PEDAGIO_NUM_COMPROVANTE, TIPO, COMBINACAO_VEICULAR, "
            "NVL(VALOR, 0) VALOR FROM MERVA_FIS.MDFE_VALE_PEDAGIO WHERE ID_MDFE = :ID_MDFE "
            "ORDER BY ID_MDFE_VALE_PEDAGIO"),
        gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_VALE_PEDAGIO"),
                         lista({"ID_MDFE_VALE_PEDAGIO", "ID_MDFE", "VALE_PEDAGIO_FORNECEDOR_CNPJ",
                                "VALE_PEDAGIO_RESPONSAVEL_CNPJ", "VALE_PEDAGIO_NUM_COMPROVANTE", "TIPO",
                                "COMBINACAO_VEICULAR", "VALOR"}))};
    return d;
}

const Detalhe& ciot()
{
    // Rows typed into the grid are written, stored ones included.
    static const Detalhe d{
        "Q_MDfeCiot",
        "MERVA_FIS.MDFE_CIOT",
        "ID_MDFE_CIOT",
        "merva_fis.sq_mdfe_ciot",
        QStringLiteral(
            "SELECT ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT FROM MERVA_FIS.MDFE_CIOT "
            "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CIOT"),
        gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_CIOT"),
                         lista({"ID_MDFE_CIOT", "ID_MDFE", "CNPJ_RESPONSAVEL_CIOT", "REGISTRO_CIOT"}))};
    return d;
}

const Detalhe& lacre()
{
    static const Detalhe d{"Q_Lacre",
                           "MERVA_FIS.MDFE_LACRE",
                           "ID_MDFE_LACRE",
                           "MERVA_FIS.SQ_MDFE_LACRE",
                           QStringLiteral("SELECT ID_MDFE_LACRE, ID_MDFE, LACRE FROM MERVA_FIS.MDFE_LACRE "
                                          "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_LACRE"),
                           gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_LACRE"),
                                            lista({"ID_MDFE_LACRE", "ID_MDFE", "LACRE"}))};
    return d;
}

const Detalhe& percurso()
{
    static const Detalhe d{"Q_Percurso",
                           "MERVA_FIS.MDFE_UF_PERCURSO",
                           "ID_MDFE_UF_PERCURSO",
                           "merva_fis.sq_mdfe_uf_percurso",
                           QStringLiteral("SELECT P.ID_MDFE_UF_PERCURSO, P.ID_MDFE, P.UF, P.UF_CODIGO, "
                                          "E.NOME ESTADO FROM MERVA_FIS.MDFE_UF_PERCURSO P "
                                          "LEFT JOIN MERVA_MAT.ESTADO E ON E.UF = P.UF "
                                          "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_UF_PERCURSO"),
                           gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_UF_PERCURSO"),
                                            lista({"ID_MDFE_UF_PERCURSO", "ID_MDFE", "UF", "UF_CODIGO"}),
                                            false)};
    return d;
}

const Detalhe& contratante()
{
    static const Detalhe d{
        "Q_Contratante",
        "MERVA_FIS.MDFE_CONTRATANTE",
        "ID_MDFE_CONTRATANTE",
        "merva_fis.sq_mdfe_contratante",
        QStringLiteral(
            "SELECT ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, CPF_CONTRATANTE, ID_ESTRANGEIRO, "
            "NOME_CONTRATANTE, NUMERO_CONTRATO, VALOR_GLOBAL_CONTRATO FROM MERVA_FIS.MDFE_CONTRATANTE "
            "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CONTRATANTE"),
        gravacaoPorChave(
            QStringLiteral("MERVA_FIS.MDFE_CONTRATANTE"),
            lista({"ID_MDFE_CONTRATANTE", "ID_MDFE", "CNPJ_CONTRATANTE", "CPF_CONTRATANTE", "ID_ESTRANGEIRO",
                   "NOME_CONTRATANTE", "NUMERO_CONTRATO", "VALOR_GLOBAL_CONTRATO"}))};
    return d;
}

const Detalhe& seguro()
{
    static const Detalhe d{
        "Q_mdfe_seguro",
        "MERVA_FIS.MDFE_SEGURO",
        "ID_MDFE_SEGURO",
        "merva_fis.sq_mdfe_seguro",
        QStringLiteral(
            "SELECT ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, CNPJ_SEGURADORA, "
            "NUMERO_APOLICE, NUMERO_AVERBACAO, CNPJ_RESPONSAVEL, "
            "DECODE(RESPONSAVEL_SEGURO, 1, 'Emitente do MDF-e', 4, 'Emitente do MDF-e', "
            "2, 'Tomador de Serviço', 5, 'Tomador de Serviço', NULL) DESCRICAO_RESPONSAVEL "
            "FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_SEGURO"),
        gravacaoPorChave(
            QStringLiteral("MERVA_FIS.MDFE_SEGURO"),
            lista({"ID_MDFE_SEGURO", "ID_MDFE", "RESPONSAVEL_SEGURO", "NOME_SEGURADORA", "CNPJ_SEGURADORA",
                   "NUMERO_APOLICE", "NUMERO_AVERBACAO", "CNPJ_RESPONSAVEL"}))};
    return d;
}

const Detalhe& pagamentoFrete()
{
    static const QStringList colunas =
        lista({"ID_MDFE_PAGAMENTO_FRETE", "ID_MDFE", "ID_RESPONSAVEL_PAGAMENTO", "TIPO_PAGAMENTO",
               "VALOR_TOTAL_FRETE", "CNPJ_EPEF", "CODIGO_BANCO", "AGENCIA", "DIGITO_AGENCIA", "CHAVE_PIX",
               "VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
               "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"});
    static const Detalhe d{
        "Q_PagamentoFrete",
        "MERVA_FIS.MDFE_PAGAMENTO_FRETE",
        "ID_MDFE_PAGAMENTO_FRETE",
        "MERVA_FIS.SQ_MDFE_PAGAMENTO_FRETE",
        QStringLiteral("SELECT P.") + colunas.join(QStringLiteral(", P.")) +
            QStringLiteral(", E.FANTASIA, B.NOME NOME_BANCO, "
                           "DECODE(P.TIPO_PAGAMENTO, 0, 'Pagamento a Vista', 1, 'Pagamento a Prazo') "
                           "DESC_PAGAMENTO "
                           "FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE P "
                           "JOIN MERVA_FIS.MDFE M ON M.ID_MDFE = P.ID_MDFE "
                           "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO "
                           "LEFT JOIN MERVA_FIN.BANCO B ON B.CODIGO_BANCO = P.CODIGO_BANCO "
                           "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_PAGAMENTO_FRETE"),
        gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_PAGAMENTO_FRETE"), colunas)};
    return d;
}

db::Query* cria(QObject* dono, const Detalhe& detalhe, std::function<QVariant()> idMdfe)
{
    auto* query = new db::Query(dono);
    query->setObjectName(QLatin1String(detalhe.nome));
    query->setSqlText(detalhe.sql);
    query->setCachedUpdates(true);
    query->setUpdateObject(detalhe.gravacao);
    const QString chave = QLatin1String(detalhe.chave);
    const QString sequencia = QLatin1String(detalhe.sequencia);
    query->afterInsert = [chave, sequencia, idMdfe = std::move(idMdfe)](db::DataSet& ds) {
        ds.fieldByName(chave).setValue(GeraSequencial(sequencia));
        ds.fieldByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    };
    return query;
}

db::Query* consulta(QObject* dono, const char* nome, const QString& sql)
{
    auto* query = new db::Query(dono);
    query->setObjectName(QLatin1String(nome));
    query->setSqlText(sql);
    return query;
}

void reabre(db::Query& query, const QVariant& idMdfe)
{
    query.close();
    if (db::Param* id = query.params().findParam(QStringLiteral("ID_MDFE")))
        id->setValue(idMdfe);
    query.open();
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

} // namespace mdfe::detalhes
