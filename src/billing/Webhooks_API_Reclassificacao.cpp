/*
 * Builds the JSON of one stock reclassification from two queries and posts it through a TConexao
 * made for that call. Post_Reclassificacao checks that the resource is enabled, opens the head
 * query and then the item query with the same id and type, nests the items in the head and sends
 * the result. The two queries belong to the object and are reused, with their SQL fixed in the
 * constructor and only the parameters changing between calls. Failures come back as text in the
 * return value, so callers compare it with "OK".
 */
#include "billing/Webhooks_API_Reclassificacao.h"

#include "billing/Webhooks_API_Conn.h"
#include "billing/api_integracao.h"
#include "billing/json_dados.h"
#include "frame/U_Utilitarios.h"
#include "platform/db/query.h"

#include <QLocale>

namespace billing {
namespace {

// This name is used in two ways: the path lookup accepts an API whose name contains it, while the
// address lookup needs the whole name. The registered API must therefore bear exactly this name,
// apart from case.
const QString kApi = QStringLiteral("CorvantaWebhooks");
// Serves both as the registered resource's name and as the "documento" value of the request, so
// changing it alters the lookup and the body together.
const QString kRecurso = QStringLiteral("Reclassificacao");

// The :tipo parameter switches on one branch of the union and the others return nothing. The
// prefix shows the source in the document number: id 12 gives "OP12", "NE12", "ROM12" or "EP12".
// For "FAT", DISTINCT folds the orders of one romaneio into a single row as long as they share
// company and issue date.
const QString kSqlDocumento = QStringLiteral(
    "SELECT H.CODIGO_EMPRESA codigo_empresa, H.DATA data, H.DOCUMENTO documento FROM ("
    " SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO DATA, 'OP' || T.ID_TABELA_PCP DOCUMENTO FROM MERVA_PCP.TABELA_PCP T"
    "  WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'"
    " UNION ALL"
    " SELECT N.CODIGO_EMPRESA, N.DATA_ENTRADA, 'NE' || N.SEQUENCIAL_NOTA_ENTRADA FROM MERVA_MAT.NOTA_ENTRADA N"
    "  WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao"
    "    AND EXISTS (SELECT 1 FROM MERVA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
    "                  AND I.SEQUENCIAL_PRODUTO_RECLASSIFICACAO IS NOT NULL)"
    " UNION ALL"
    " SELECT DISTINCT P.CODIGO_EMPRESA, P.DATA_EMISSAO, 'ROM' || P.SEQUENCIAL_ROMANEIO FROM MERVA_VEN.PEDIDO P"
    "  WHERE :tipo = 'FAT' AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao"
    " UNION ALL"
    " SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'EP' || T.ID_TABELA_PCP FROM MERVA_PCP.TABELA_PCP T"
    "  WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao"
    "    AND EXISTS (SELECT 1 FROM MERVA_VEN.COMPOSICAO C WHERE C.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO)"
    ") H ORDER BY H.DATA, H.DOCUMENTO");

// Per source: origin product, its warehouse, destination product, quantity and weight.
const QString kSqlItens = QStringLiteral(
    "SELECT X.CODIGO_PRODUTO_ORIGEM codigo_produto_origem, X.ALMOXARIFADO codigo_almoxarifado_origem,"
    " ' ' id_endereco_origem, X.CODIGO_PRODUTO_DESTINO codigo_produto_destino,"
    " X.ALMOXARIFADO codigo_almoxarifado_destino, ' ' id_endereco_destino,"
    " SUM(X.QUANTIDADE) quantidade, SUM(X.PESO) peso FROM ("
    " SELECT PO.CODIGO_PRODUTO CODIGO_PRODUTO_ORIGEM, T.CODIGO_ALMOXARIFADO ALMOXARIFADO,"
    "        PD.CODIGO_PRODUTO CODIGO_PRODUTO_DESTINO, I.QUANTIDADE QUANTIDADE, I.PESO PESO"
    "   FROM MERVA_PCP.TABELA_PCP T JOIN MERVA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   JOIN MERVA_VEN.PRODUTO PO ON PO.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO_ORIGEM"
    "   JOIN MERVA_VEN.PRODUTO PD ON PD.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
    "  WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'"
    " UNION ALL"
    " SELECT PO.CODIGO_PRODUTO, N.CODIGO_ALMOXARIFADO, PD.CODIGO_PRODUTO, I.QUANTIDADE, I.PESO"
    "   FROM MERVA_MAT.NOTA_ENTRADA N JOIN MERVA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
    "   JOIN MERVA_VEN.PRODUTO PO ON PO.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"
    "   JOIN MERVA_VEN.PRODUTO PD ON PD.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO_RECLASSIFICACAO"
    "  WHERE :tipo = 'NF' AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao"
    " UNION ALL"
    " SELECT PO.CODIGO_PRODUTO, CC.CODIGO_ALMOXARIFADO, PD.CODIGO_PRODUTO,"
    "        NVL(IP.QUANTIDADE_EXPEDIDA, IP.QUANTIDADE), NVL(IP.PESO_EXPEDIDO, 0)"
    "   FROM MERVA_VEN.PEDIDO P JOIN MERVA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
    "   JOIN MERVA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = IP.SEQUENCIAL_CC_ENTRADA"
    "   JOIN MERVA_VEN.PRODUTO PO ON PO.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO"
    "   JOIN MERVA_VEN.PRODUTO PD ON PD.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"
    "  WHERE :tipo = 'FAT' AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao"
    " UNION ALL"
    " SELECT PO.CODIGO_PRODUTO, T.CODIGO_ALMOXARIFADO, PD.CODIGO_PRODUTO, I.QUANTIDADE, I.PESO"
    "   FROM MERVA_PCP.TABELA_PCP T JOIN MERVA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   JOIN MERVA_VEN.COMPOSICAO C ON C.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO"
    "    AND C.SEQUENCIAL_PRODUTO_FILHO = I.SEQUENCIAL_PRODUTO_ORIGEM"
    "   JOIN MERVA_VEN.PRODUTO PO ON PO.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO_ORIGEM"
    "   JOIN MERVA_VEN.PRODUTO PD ON PD.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO"
    "  WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao"
    ") X WHERE X.CODIGO_PRODUTO_ORIGEM <> X.CODIGO_PRODUTO_DESTINO"
    " GROUP BY X.CODIGO_PRODUTO_ORIGEM, X.ALMOXARIFADO, X.CODIGO_PRODUTO_DESTINO"
    " ORDER BY X.CODIGO_PRODUTO_ORIGEM, X.CODIGO_PRODUTO_DESTINO");

// The id as a number; 0 when it is none.
double numeroDoId(const QString& texto)
{
    // The C locale takes the dot as decimal mark whatever the machine's settings, so "1234.5"
    // reads the same everywhere. Text it rejects gets a second try in ConverteDecimal.
    bool ok = false;
    const double valor = QLocale::c().toDouble(texto.trimmed(), &ok);
    return ok ? valor : ConverteDecimal(texto.trimmed(), 0);
}

} // namespace

// Both queries get this object as owner, which is why the destructor has nothing to release. Their
// SQL is set once here and must stay in place, since Post_Reclassificacao only binds values and
// opens them.
TReclassificacao::TReclassificacao(QObject* owner)
    : QObject(owner), TReclassificacaoDocumento(new db::Query(this)), TItemReclassificacao(new db::Query(this))
{
    // The object name is not the member's name, so a search by object name has to use this one.
    TReclassificacaoDocumento->setObjectName(QStringLiteral("TReclassificacao"));
    TReclassificacaoDocumento->setSqlText(kSqlDocumento);
    TItemReclassificacao->setObjectName(QStringLiteral("TItemReclassificacao"));
    TItemReclassificacao->setSqlText(kSqlItens);
}

TReclassificacao::~TReclassificacao() = default;

QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno)
{
    try {
        // Created inside the try because opening its own connection can raise, and that too must
        // end as returned text.
        TConexao conexao;
        // An unconfigured resource counts as success, so installations without the webhook carry
        // on as if it had answered "OK".
        if (!conexao.RecursoHabilitado(kApi, kRecurso))
            return QStringLiteral("OK");
        // One list feeds both queries, which keeps head and items on the same document and type.
        const QList<QPair<QString, QVariant>> parametros = {
            {QStringLiteral("id_reclassificacao"), numeroDoId(AId_Reclassificacao)},
            {QStringLiteral("tipo"), ATipoReclassificacao}};
        abrirConsulta(*TReclassificacaoDocumento, parametros);
        if (TReclassificacaoDocumento->isEmpty())
            return QStringLiteral("OK");
        abrirConsulta(*TItemReclassificacao, parametros);
        // A head without items is an error, whereas a missing head is not. The item query drops
        // lines whose origin and destination product are equal, so a document made up only of such
        // lines also ends here. Lines that remain are summed: 10 and 5 units from product A to B
        // in one warehouse become one item of 15.
        if (TItemReclassificacao->isEmpty())
            throw platform::Error(QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") +
                                  AId_Reclassificacao);

        net::OrderedJson corpo = RetornaHeadJson(kRecurso, AOperacao, AId_Reclassificacao);
        // Only the first head row is sent. Should the orders of a romaneio have different issue
        // dates, that is the earliest, by the query's ordering.
        TReclassificacaoDocumento->first();
        net::OrderedJson dados = objetoDaLinha(*TReclassificacaoDocumento);
        dados.add(QStringLiteral("itens"), listaDasLinhas(*TItemReclassificacao));
        corpo.add(QStringLiteral("dados"), dados);
        // The rows are already in the JSON, so neither query stays open on the shared connection
        // during the HTTP exchange.
        TReclassificacaoDocumento->close();
        TItemReclassificacao->close();

        // Required by RequestJson but not read afterwards; the outcome is taken from the returned
        // text.
        int status = 0;
        // The fixed "I" makes each request a POST, while AOperacao sets the word in the body and
        // the log's operation. With "D" the service receives a POST whose "operacao" is "delete",
        // logged as operation 3.
        return conexao.RequestJson(kApi, QStringLiteral("I"), conexao.RetornaNomeServico(kApi, kRecurso),
                                   AId_Reclassificacao, corpo, status, AOperacao, AJsonRetorno);
    } catch (const std::exception& e) {
        // An exception can strike with either query open, so both are closed here. When
        // RequestJson raised it they are closed already. The local TConexao is gone by this point,
        // destroyed as the exception left the try block.
        TReclassificacaoDocumento->close();
        TItemReclassificacao->close();
        return platform::messageOf(e);
    }
}

} // namespace billing
