/*
 * Runs fixed SQL about fiscal documents and hands the results back as plain values. Many lookups
 * share one helper that fetches a single first column, with null then turned into zero or empty
 * text, so a missing row and a missing value look alike to the caller. The control of retained
 * ICMS-ST is the part that writes, and there the order counts: balances are restored while the
 * invoice's control rows still exist, and the rows are deleted afterwards.
 */
#include "edoc_core/consultas_manager_nativo.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDir>

namespace {

// The first column of a query with one bound value; null without a row.
QVariant primeiroValor(const QString& sql, const QString& parametro, const QVariant& valor,
                       const QString& conexao = QStringLiteral("Data_Base"))
{
    db::Query q(nullptr, conexao);
    q.setSqlText(sql);
    // An empty parametro means the statement has nothing to bind, and valor is then ignored.
    if (!parametro.isEmpty())
        q.paramByName(parametro).setValue(valor);
    q.open();
    return q.isEmpty() ? QVariant() : q.fields(0).value();
}

QString textoOuVazio(const QVariant& valor)
{
    return valor.isNull() ? QString() : valor.toString();
}

// A caller cannot tell a missing row or a null column from a real zero, so a query that must treat
// null otherwise does it with NVL.
double numeroOuZero(const QVariant& valor)
{
    return valor.isNull() ? 0.0 : valor.toDouble();
}

QDateTime dataServidorPDV()
{
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(QStringLiteral("SELECT /*PRG#5166*/ SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

} // namespace

// Recomputes the units left on each purchase item this outgoing invoice drew from, counting only
// the use made by other invoices. It finds the items through the invoice's own control rows, so
// after excluirControleICMSSTRetido it would find nothing to restore.
void restaurarControleICMSSTRetido(const QString& sequencial_nota_saida)
{
    const double saida = sequencial_nota_saida.trimmed().toDouble();
    db::Query usados;
    usados.setSql({
        QStringLiteral("SELECT /*PRG#5194*/ C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL"),
        QStringLiteral("  FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO C"),
        QStringLiteral("  JOIN MERVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("                              AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida"),
        QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"),
    });
    usados.paramByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(saida);
    usados.open();
    if (usados.isEmpty() || usados.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asFloat() == 0)
        return;

    db::Query outros;
    outros.setSql({
        QStringLiteral("SELECT /*PRG#5194*/ C.ID_CONTROLE_ICMSST_RETIDO, I.QUANTIDADE, C.UNIDADES_UTILIZADAS"),
        QStringLiteral("  FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO C"),
        QStringLiteral("  JOIN MERVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("                              AND I.CODIGO_MATERIAL = C.CODIGO_MATERIAL"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_ENTRADA = :entrada AND C.CODIGO_MATERIAL = :material"),
        QStringLiteral("   AND C.SEQUENCIAL_NOTA_SAIDA <> :sequencial_nota_saida"),
        QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"),
    });
    // The block commits itself, so each balance is final once written: a failure on a later item
    // does not take it back, and pending work of the same session is committed with it.
    db::Query gravar;
    gravar.setSql({
        QStringLiteral("BEGIN"),
        QStringLiteral("  UPDATE MERVA_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :quantidade"),
        QStringLiteral("   WHERE ID_CONTROLE_ICMSST_RETIDO = :id;"),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END;"),
    });
    for (usados.first(); !usados.eof(); usados.next()) {
        // Closed before new values are bound, since the same query is opened again for each item.
        // A pair listed twice gives the same result, as the update changes neither the quantity
        // nor the units used.
        outros.close();
        outros.paramByName(QStringLiteral("entrada"))
            .setAsFloat(usados.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asFloat());
        outros.paramByName(QStringLiteral("material"))
            .setAsFloat(usados.fieldByName(QStringLiteral("CODIGO_MATERIAL")).asFloat());
        outros.paramByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(saida);
        outros.open();
        if (outros.isEmpty())
            continue;
        // Rows come ordered by id, so this is the lowest one, and it alone receives the balance.
        // It is read before the loop below moves the cursor to the end.
        const double idPrimeiro = outros.fieldByName(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).asFloat();
        double quantidade = outros.fieldByName(QStringLiteral("QUANTIDADE")).asFloat();
        // The purchased quantity is the starting point and each other use is taken off: 100
        // bought, with 30 and 25 used elsewhere, leaves 45.
        for (outros.first(); !outros.eof(); outros.next())
            quantidade -= outros.fieldByName(QStringLiteral("UNIDADES_UTILIZADAS")).asFloat();
        // A balance of zero or less is not written and the stored value stays: 100 with 60 and 40
        // used changes nothing.
        if (quantidade <= 0)
            continue;
        gravar.paramByName(QStringLiteral("quantidade")).setAsFloat(quantidade);
        gravar.paramByName(QStringLiteral("id")).setAsFloat(idPrimeiro);
        gravar.execSql();
    }
}

// This block has no COMMIT of its own, unlike the one in restaurarControleICMSSTRetido.
void excluirControleICMSSTRetido(double sequencial_nota_saida)
{
    db::Query q;
    q.setSql({
        QStringLiteral("BEGIN"),
        QStringLiteral("  DELETE FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO"),
        QStringLiteral("   WHERE SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida;"),
        QStringLiteral("END;"),
    });
    q.paramByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(sequencial_nota_saida);
    q.execSql();
}

// Q_VerificaControleBeforeOpen fills the parameter, so the name P_NOTA_SAIDA has to stay the same
// in both.
QStringList sqlVerificaControle()
{
    return {
        QStringLiteral("SELECT /*PRG#5194*/ C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL,"),
        QStringLiteral("       C.SEQUENCIAL_NOTA_SAIDA, C.UNIDADES_UTILIZADAS, C.UNIDADES_DISPONIVEIS"),
        QStringLiteral("  FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO C"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA"),
        QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO"),
    };
}

void Q_VerificaControleBeforeOpen(db::Query& Q_VerificaControle, const QVariant& sequencialNotaSaida)
{
    Q_VerificaControle.paramByName(QStringLiteral("P_NOTA_SAIDA")).setValue(sequencialNotaSaida);
}

// A null setting counts as 1 and allows it, but a company with no row in PARAMETROS gives 0 and
// does not.
bool verificarPermiteContingenciaFSDA(double codigo_empresa)
{
    return numeroOuZero(primeiroValor(
               QStringLiteral("SELECT /*PRG#5194*/ NVL(PERMITE_CONTIGENCIA_FSDA, 1) FROM MERVA_VEN.PARAMETROS "
                              "WHERE CODIGO_EMPRESA = :codigo_empresa"),
               QStringLiteral("codigo_empresa"), codigo_empresa)) == 1;
}

// One matching closed record is enough. TRUNC compares the days without their time, and NVL keeps
// a null status in the count, since NULL <> 'A' is not true in SQL: a closing date with a null
// status counts as closed.
bool verificarApuracaoSigSifFechada(int id_ordem_compra_gado)
{
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT /*PRG#5194*/ COUNT(*) QTD"),
        QStringLiteral("  FROM MERVA_PEC.ACERTO A"),
        QStringLiteral("  JOIN MERVA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO"),
        QStringLiteral("  JOIN MERVA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE"),
        QStringLiteral("  JOIN MERVA_PCP.SIGSIF_APURACAO_ABATE S ON TRUNC(S.DATA_ABATE) = TRUNC(LA.DATA_ABATE)"),
        QStringLiteral("  JOIN MERVA_PCP.SIGSIF_APURACAO_ABATE_LOTE SL"),
        QStringLiteral("       ON SL.ID_SIGSIF_APURACAO_ABATE = S.ID_SIGSIF_APURACAO_ABATE"),
        QStringLiteral("      AND SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE"),
        QStringLiteral(" WHERE A.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado"),
        QStringLiteral("   AND S.FECHAMENTO_DATA IS NOT NULL"),
        QStringLiteral("   AND NVL(S.SITUACAO, ' ') <> 'A'"),
    });
    q.paramByName(QStringLiteral("id_ordem_compra_gado")).setAsInteger(id_ordem_compra_gado);
    q.open();
    // COUNT gives a row even when nothing matches, so the field is read without an isEmpty test.
    return q.fields(0).asInteger() > 0;
}

// Returns the flag's number itself, not a bool; 0 also stands for a CTe that is missing or has no
// category.
double verificarDocumentoForaSistema(double id_cte)
{
    return numeroOuZero(primeiroValor(
        QStringLiteral("SELECT /*PRG#5194*/ NVL(CC.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM MERVA_FIS.CTE C "
                       "JOIN MERVA_FIS.CATEGORIA_CTE CC ON CC.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
                       "WHERE C.ID_CTE = :id_cte"),
        QStringLiteral("id_cte"), id_cte));
}

namespace {

// A column name cannot be bound as a parameter, so it is put into the text and callers pass fixed
// names; the id is bound.
QString colunaCategoriaNota(const QString& coluna, double id_nota_fiscal)
{
    return textoOuVazio(primeiroValor(
        QStringLiteral("SELECT /*PRG#5194*/ C.%1 FROM MERVA_NFE.NOTA_FISCAL N "
                       "JOIN MERVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA "
                       "WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal")
            .arg(coluna),
        QStringLiteral("id_nota_fiscal"), id_nota_fiscal));
}

// Reads the MERVA_PDV schema over primeiroValor's default connection, not over aliasConexaoPDV().
QString colunaCategoriaPDV(const QString& coluna, double categoria)
{
    return textoOuVazio(primeiroValor(QStringLiteral("SELECT /*PRG#5194*/ %1 FROM MERVA_PDV.CATEGORIA_PEDIDO "
                                                     "WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :categoria")
                                          .arg(coluna),
                                      QStringLiteral("categoria"), categoria));
}

} // namespace

QString buscarCNPJIntermediadorNFe(double id_nota_fiscal)
{
    return colunaCategoriaNota(QStringLiteral("CNPJ_INTERMEDIADOR"), id_nota_fiscal);
}

QString buscarPerfilIntermediadorNFe(double id_nota_fiscal)
{
    return colunaCategoriaNota(QStringLiteral("IDENTIFICACAO_PERFIL"), id_nota_fiscal);
}

// Gives the number the two PDV lookups below take as categoria; 0 means no such coupon or one
// without a category.
double buscarCategoriaCupom(double id_cupom)
{
    return numeroOuZero(primeiroValor(QStringLiteral("SELECT /*PRG#5194*/ SEQUENCIAL_CATEGORIA_PEDIDO "
                                                     "FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :id_cupom"),
                                      QStringLiteral("id_cupom"), id_cupom));
}

QString buscarCNPJIntermediadorPDV(double categoria)
{
    return colunaCategoriaPDV(QStringLiteral("CNPJ_INTERMEDIADOR"), categoria);
}

QString buscarPerfilIntermediadorPDV(double categoria)
{
    return colunaCategoriaPDV(QStringLiteral("IDENTIFICACAO_PERFIL"), categoria);
}

// Swaps a failure for one fixed message, so the database's own text is lost; ServerDate reads the
// same clock and lets the original error through.
QDateTime fDataServidor()
{
    try {
        return dataServidorPDV();
    } catch (const std::exception&) {
        throw platform::Error(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

QDateTime ServerDate()
{
    return dataServidorPDV();
}

// The slash is added before the conversion, so the path ends in the platform's separator and a
// file name can be appended directly.
QString GetNomeDiretorioTemp()
{
    return QDir::toNativeSeparators(platform::privateTempFolder() + QLatin1Char('/'));
}

bool VerificaBO(int AID_NFe)
{
    return numeroOuZero(primeiroValor(
               QStringLiteral("SELECT /*PRG#5166*/ COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS "
                              "JOIN MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B ON B.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
                              "WHERE NS.ID_NOTA_FISCAL = :id_nfe"),
               QStringLiteral("id_nfe"), AID_NFe)) > 0;
}

// Takes no parameter: the invoices are those stored in CLAUSULA_IN under CHAVE 9, which have to be
// there beforehand. An empty list counts 0 and gives true. A title is open while DATA_BAIXA is
// null.
bool semTitulosEmAberto()
{
    return numeroOuZero(primeiroValor(
               QStringLiteral(
                   "SELECT /*PRG#5166*/ COUNT(*) FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                   "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = "
                   "R.SEQUENCIAL_TITULO_RECEBER "
                   "WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 9) "
                   "AND T.DATA_BAIXA IS NULL"),
               QString(), QVariant())) == 0;
}

// A title counts once its received amount is above 0, so a part payment is enough; a null amount
// is not counted.
bool cteTemRecebimento(double id_cte)
{
    return numeroOuZero(primeiroValor(
               QStringLiteral(
                   "SELECT /*PRG#5166*/ COUNT(*) FROM MERVA_FIS.CTE_TITULO_RECEBER C "
                   "WHERE C.ID_CTE = :id_cte "
                   "AND MERVA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(C.SEQUENCIAL_TITULO_RECEBER) > 0"),
               QStringLiteral("id_cte"), id_cte)) > 0;
}

// On false both outputs keep what the caller had in them, so the return value has to be tested
// first. A manifest with no model stored gives 58.
bool buscarEmpresaModeloMDFe(double id_mdfe, double& empresa, QString& modelo)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#5166*/ CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO "
                                "FROM MERVA_FIS.MDFE WHERE ID_MDFE = :id_mdfe"));
    q.paramByName(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    q.open();
    if (q.isEmpty())
        return false;
    empresa = q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    modelo = q.fieldByName(QStringLiteral("MODELO")).asString();
    return true;
}
