#include "edoc_core/nfe/contingencia_epec.h"

#include "edoc_core/horario_mdfe.h"

#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QStringList>

namespace {

void executar(const QString& sql)
{
    db::Query q;
    q.setSqlText(sql);
    q.execSql();
}

// The statement of the items of a note of the given origin (parameter SEQUENCIAL_NOTA).
QStringList sqlItensPorOrigem(const QString& origem)
{
    QStringList sql;
    if (origem == QLatin1String("F"))
        sql << QStringLiteral("SELECT ID_ITEM_SAIDA_PRODUTO FROM MERVA_VEN.ITEM_SAIDA_PRODUTO "
                              "WHERE SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA ORDER BY 1");
    else if (origem == QLatin1String("A"))
        sql << QStringLiteral("SELECT SEQUENCIAL_ITEM_NOTA_SERVICO FROM MERVA_MAT.ITEM_NOTA_SERVICO "
                              "WHERE SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA ORDER BY 1");
    else if (origem == QLatin1String("ES"))
        sql << QStringLiteral("SELECT SEQUENCIAL_ITEM_ENTRADA FROM MERVA_MAT.ITEM_ENTRADA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA ORDER BY 1");
    if (origem == QLatin1String("FEA") || origem == QLatin1String("FE"))
        sql << QStringLiteral("SELECT ID_ITEM_ESPECIE_NOTA FROM MERVA_PEC.ITEM_ESPECIE_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA ORDER BY 1");
    if (origem == QLatin1String("FEM") || origem == QLatin1String("FE"))
        sql << QStringLiteral("SELECT ID_ITEM_DESCRICAO_NOTA FROM MERVA_PEC.ITEM_DESCRICAO_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA ORDER BY 1");
    if (origem == QLatin1String("DS"))
        sql << QStringLiteral("SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM FROM MERVA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                              "JOIN MERVA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = "
                              "I.ID_DEVOLUCAO_CLIENTE_NOTA JOIN MERVA_VEN.DEVOLUCAO_CLIENTE D ON "
                              "D.ID_DEVOLUCAO_CLIENTE = DN.ID_DEVOLUCAO_CLIENTE "
                              "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA ORDER BY 1");
    if (origem == QLatin1String("DE"))
        sql << QStringLiteral("SELECT I.ID_ITEM_NOTA_DEVOLUCAO FROM MERVA_PEC.ITEM_NOTA_DEVOLUCAO I "
                              "JOIN MERVA_MAT.ENTRADA_NOTA_DEVOLUCAO E ON E.ID_ENTRADA_NOTA_DEVOLUCAO = "
                              "I.ID_ENTRADA_NOTA_DEVOLUCAO JOIN MERVA_MAT.NOTA_DEVOLUCAO N ON "
                              "N.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO "
                              "WHERE N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA ORDER BY 1");
    return sql;
}

} // namespace

QString sqlNotasEPEC()
{
    return QStringLiteral(
        "SELECT /*PRG#5191*/ CASE WHEN N.SITUACAO IN ('P', 'D', 'R') THEN 1 ELSE 0 END SEL, "
        "NVL(M.CODIGO, '55') MODELO, N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO, "
        "SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA, "
        "SUBSTR(MERVA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.CATEGORIA, "
        "N.ID_ENTIDADE_DEST, D.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, N.NOME_DEST, D.NOME RAZAO, N.DATA_EMISSAO, "
        "X.DATA_HORA_SAIDA DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, X.USUARIO_CRIACAO || ' ' || X.DATA_CRIACAO CRIACAO, "
        "N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO, "
        "N.PESO_BRUTO, N.ARQUIVO_NFE, ") +
           colunasDoEstadoDaEmpresa(QStringLiteral("N.CODIGO_EMPRESA")) +
           QStringLiteral(", "
        "SUM(CASE WHEN N.SITUACAO IN ('R', 'P') THEN 1 ELSE 0 END) OVER () QTD_ERROS, "
        "SUM(CASE WHEN N.SITUACAO = 'A' THEN 1 ELSE 0 END) OVER () QTD_AUTORIZADOS, COUNT(*) OVER () QTD_TOTAL "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
        "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
        "LEFT JOIN MERVA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = X.ID_MODELO_DOCUMENTO_EFD "
        "WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA "
        "AND ((N.FORMA_EMISSAO = 4 AND N.SITUACAO IN ('P', 'R')) "
        "OR N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 2)) "
        "ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");
}

QString sqlSelecaoEPEC()
{
    return QStringLiteral(
        "SELECT /*PRG#5191*/ N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, N.SITUACAO, "
        "N.NUMERO_RECIBO, N.ARQUIVO_NFE, N.CODIGO_EMPRESA, N.FORMA_EMISSAO, N.TIPO_DOCUMENTO "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1) "
        "ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");
}

void regerarNFe(int id_nota_fiscal)
{
    db::Database* banco = db::Database::find(QStringLiteral("Data_Base"));
    if (!banco)
        throw platform::Error(QStringLiteral("Conexão Data_Base não encontrada."));
    const auto desligar = [] { executar(QStringLiteral("BEGIN MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;")); };
    try {
        executar(QStringLiteral("BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
        db::Transaction transacao(*banco);
        db::Query nota;
        nota.setSqlText(QStringLiteral("SELECT /*PRG#5191*/ N.SEQUENCIAL_NOTA, X.ORIGEM FROM MERVA_NFE.NOTA_FISCAL N "
                                       "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
        nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsInteger(id_nota_fiscal);
        nota.open();
        if (nota.isEmpty())
            throw platform::Error(QStringLiteral("ORA-01403: no data found"));
        const QVariant sequencial = nota.fieldByName(QStringLiteral("SEQUENCIAL_NOTA")).value();
        const QString origem = nota.fieldByName(QStringLiteral("ORIGEM")).asString().trimmed();

        db::Query gerar;
        gerar.setSqlText(QStringLiteral("BEGIN MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(:SEQUENCIAL, :ORIGEM, 1); END;"));
        gerar.paramByName(QStringLiteral("SEQUENCIAL")).setValue(sequencial);
        gerar.paramByName(QStringLiteral("ORIGEM")).setAsString(origem);
        gerar.execSql();
        for (const QString& sql : sqlItensPorOrigem(origem)) {
            db::Query itens;
            itens.setSqlText(sql);
            itens.paramByName(QStringLiteral("SEQUENCIAL_NOTA")).setValue(sequencial);
            itens.open();
            for (; !itens.eof(); itens.next()) {
                db::Query item;
                item.setSqlText(
                    QStringLiteral("BEGIN MERVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(:ITEM, :ORIGEM, 1); END;"));
                item.paramByName(QStringLiteral("ITEM")).setValue(itens.fields(0).value());
                item.paramByName(QStringLiteral("ORIGEM")).setAsString(origem);
                item.execSql();
            }
        }
        transacao.commit();
        desligar();
    } catch (...) {
        try {
            desligar();
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}
