// The reclassification webhook over the webhooks stand-in: what is posted, what comes back, what the
// integration log keeps, and the own connection's writes while the shared one holds a transaction.

#include "billing/Webhooks_API_Reclassificacao.h"
#include "checkout_fixture.h"
#include "frame/conexao_propria.h"
#include "platform/db/query.h"
#include "platform/net/ordered_json.h"

#include <QCoreApplication>
#include <QThread>

namespace {

class WebhooksTest : public CheckoutFixture
{
protected:
    QString reclassificar(const QString& id = QStringLiteral("701"), const QString& tipo = QStringLiteral("FAT"))
    {
        billing::TReclassificacao reclassificacao;
        return reclassificacao.Post_Reclassificacao(id, QStringLiteral("D"), tipo, QStringLiteral("N"));
    }
    QString ultimaMensagemRecurso()
    {
        return valor(QStringLiteral("SELECT ULTIMA_MENSAGEM FROM MERVA_MAT.INTEGRACAO_RECURSO "
                                    "WHERE ID_INTEGRACAO_RECURSO = 1101"))
            .toString();
    }
};

TEST_F(WebhooksTest, PostsTheRomaneioReclassificationAndTakesMensagemForMessage)
{
    ASSERT_EQ(reclassificar(), QStringLiteral("OK"));

    const QList<standin::RequisicaoGravada> recebidas = webhooks.http().requisicoes();
    ASSERT_EQ(recebidas.size(), 1);
    const standin::RequisicaoGravada& r = recebidas.front();
    EXPECT_EQ(r.metodo, "POST");
    EXPECT_EQ(r.alvo, "/api/webhooks/reclassificacao");
    EXPECT_EQ(r.cabecalho("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_TRUE(r.cabecalho("Content-Encoding").isEmpty());
    EXPECT_EQ(r.cabecalho("Authorization"), "Basic " + QByteArray("corvanta:demo-webhooks").toBase64());
    EXPECT_EQ(r.cabecalho("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.cabecalho("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    const QString data =
        valor(QStringLiteral("SELECT TO_CHAR(DATA_EMISSAO, 'YYYY-MM-DD HH24:MI:SS') FROM MERVA_VEN.PEDIDO "
                             "WHERE SEQUENCIAL_PEDIDO = 7002"))
            .toString();
    EXPECT_EQ(QString::fromUtf8(r.corpo),
              QStringLiteral("{\"documento\":\"Reclassificacao\",\"operacao\":\"delete\",\"id_integracao\":701,"
                             "\"dados\":{\"codigo_empresa\":1,\"data\":\"%1\",\"documento\":\"ROM701\",\"itens\":["
                             "{\"codigo_produto_origem\":\"4003\",\"codigo_almoxarifado_origem\":1,"
                             "\"id_endereco_origem\":\" \",\"codigo_produto_destino\":\"4001\","
                             "\"codigo_almoxarifado_destino\":1,\"id_endereco_destino\":\" \",\"quantidade\":10,"
                             "\"peso\":10.2}]}}")
                  .arg(data));

    EXPECT_EQ(log(), QStringList{QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Concluida|0")});
    EXPECT_EQ(ultimaMensagemRecurso(), QStringLiteral("Integração OK"));
}

TEST_F(WebhooksTest, FailedRepliesAnswerTheirTextAndAreLogged)
{
    const QString foraDoPadrao = QStringLiteral("Atenção Json fora do padrão esperado pelo Corvanta ERP! Campos "
                                                "esperados: status e message, por favor verifique!");
    const struct
    {
        const char* caso;
        standin::RespostaHttp resposta;
        QString resultado;
        QStringList log;
    } casos[] = {
        {"403 without body", standin::RespostaHttp::binario({}, "application/json", 403),
         QStringLiteral("{\"errorCode\": \"403\", \"status\": \"Erro\", \"message\": \"403 : Permissão negada\"}"),
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Cliente)|1")}},
        {"500 without body", standin::RespostaHttp::binario({}, "application/json", 500),
         QStringLiteral("{\"errorCode\": \"500\", \"status\": \"Erro\", \"message\": \"Erro ao executar (HTTP 500) o serviço "
                        "não informou o motivo.\"}"),
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Servidor)|1")}},
        {"error status with body", standin::RespostaHttp::texto(QStringLiteral("{\"erro\":\"indisponível\"}"), 503),
         QStringLiteral("{\"erro\":\"indisponível\"}"),
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Servidor)|1")}},
        {"status other than OK",
         standin::RespostaHttp::texto(QStringLiteral("{\"status\":\"ERRO\",\"message\":\"Produto sem saldo\"}")),
         QStringLiteral("Produto sem saldo"),
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Concluida|0"),
          QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Falha)|1")}},
        {"no status", standin::RespostaHttp::texto(QStringLiteral("{\"message\":\"recebido\"}")), foraDoPadrao,
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Falha)|1")}},
        {"not JSON", standin::RespostaHttp::texto(QStringLiteral("status message")), foraDoPadrao,
         {QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Falha)|1")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        webhooks.http().roteirizar({.resposta = c.resposta});
        EXPECT_EQ(reclassificar(), c.resultado);
        EXPECT_EQ(log(), c.log);
    }
    // The reply that was not JSON is kept as received, the failure as the message.
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_RETORNO || '|' || MENSAGEM_RETORNO FROM MERVA_MAT.INTEGRACAO_LOG")),
              QStringLiteral("status message|") + foraDoPadrao);
}

TEST_F(WebhooksTest, TransportFailuresAreLoggedByTheirKind)
{
    // A reply later than the time-out, one cut halfway, one past the size limit: pending by a
    // failure the module saw, the cause in the answer.
    const struct
    {
        const char* caso;
        standin::Roteiro roteiro;
        QString causa;
    } casos[] = {
        {"late", {.atrasoMs = 3000}, QStringLiteral("Tempo esgotado aguardando a resposta de ")},
        {"cut", {.falha = standin::Falha::CorpoParcial, .fixo = true}, QString()},
        {"too large",
         {.resposta = standin::RespostaHttp::binario("{\"status\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}",
                                                    "application/json")},
         QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        webhooks.http().limparRoteiros();
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        webhooks.http().roteirizar(c.roteiro);
        const QString resultado = reclassificar();
        EXPECT_TRUE(resultado.startsWith(c.causa)) << resultado.toStdString();
        EXPECT_FALSE(resultado.trimmed().isEmpty());
        EXPECT_NE(resultado, QStringLiteral("OK"));
        EXPECT_EQ(log(), QStringList{QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Pendente (Falha)|1")});
    }
    webhooks.http().limparRoteiros();

    // Nobody listening.
    webhooks.parar();
    const QString recusada = reclassificar();
    EXPECT_TRUE(recusada.contains(QStringLiteral("Falha de comunicação"))) << recusada.toStdString();
    EXPECT_EQ(log().last(), QStringLiteral("Reclassificacao|EXCLUSÃO|701|Conexão Recusada (Servidor não está online)|1"));
    EXPECT_EQ(ultimaMensagemRecurso(), QStringLiteral("Integração com pendências"))
        << "the pending row of the time-out was there: the pointer stays";
}

TEST_F(WebhooksTest, AGoodCallResolvesTheEarlierPendingRowsAndLeavesThePointer)
{
    webhooks.http().roteirizar({.resposta = standin::RespostaHttp::binario({}, "application/json", 403)});
    reclassificar();
    const QString ponteiro = valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO "
                                                  "WHERE ID_INTEGRACAO_RECURSO = 1101"))
                                 .toString();
    ASSERT_EQ(ultimaMensagemRecurso(), QStringLiteral("Integração com pendências"));

    ASSERT_EQ(reclassificar(), QStringLiteral("OK"));
    const QList<QVariantList> rows = linhas(QStringLiteral(
        "SELECT ID_INTEGRACAO_LOG, RESOLVE_INTEGRACAO, ID_RESOLVE_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_LOG "
        "ORDER BY ID_INTEGRACAO_LOG"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(1).toInt(), 0);
    EXPECT_EQ(rows.at(0).at(2), rows.at(1).at(0));
    EXPECT_EQ(rows.at(1).at(1).toInt(), 0);
    EXPECT_EQ(ultimaMensagemRecurso(), QStringLiteral("Integração com pendências"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO "
                                   "WHERE ID_INTEGRACAO_RECURSO = 1101"))
                  .toString(),
              ponteiro);
}

TEST_F(WebhooksTest, NothingToSendAnswersOkAndADocumentWithoutItemsFails)
{
    // A romaneio without orders has no head.
    EXPECT_EQ(reclassificar(QStringLiteral("999")), QStringLiteral("OK"));
    // An order whose items are no reclassification.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_EMISSAO, "
                        "SITUACAO, SEQUENCIAL_ROMANEIO) VALUES (7003, 1, 531, SYSDATE, 'A', 702)"));
    EXPECT_EQ(reclassificar(QStringLiteral("702")),
              QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: 702"));
    EXPECT_TRUE(webhooks.http().requisicoes().isEmpty());

    // Without the resource nothing is read or sent.
    exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 1101"));
    EXPECT_EQ(reclassificar(QStringLiteral("702")), QStringLiteral("OK"));
    EXPECT_TRUE(webhooks.http().requisicoes().isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(WebhooksTest, EachDocumentKindHasItsHeadAndItems)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO) VALUES (42, 41)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO, "
                        "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO) VALUES (81, 1, 'C', SYSDATE, 41, 2)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO, "
                        "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO) VALUES (82, 1, 'P', SYSDATE, 42, 3)"));
    // Order 81 turns carcass into picanha twice and picanha into picanha (no reclassification).
    exec(QStringLiteral("INSERT INTO MERVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                        "SEQUENCIAL_PRODUTO_ORIGEM, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (811, 81, 43, 41, 2, 2.5)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                        "SEQUENCIAL_PRODUTO_ORIGEM, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (812, 81, 43, 41, 3, 3.5)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                        "SEQUENCIAL_PRODUTO_ORIGEM, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (813, 81, 41, 41, 1, 1)"));
    // Order 82 makes hamburgers of picanha, a component of theirs.
    exec(QStringLiteral("INSERT INTO MERVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                        "SEQUENCIAL_PRODUTO_ORIGEM, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (821, 82, 41, 42, 4, 4.8)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, DATA_ENTRADA, "
                        "CODIGO_ALMOXARIFADO) VALUES (83, 1, SYSDATE, 4)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE, "
                        "SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_RECLASSIFICACAO, PESO) VALUES (83, 43, 7, 43, 41, 7.7)"));

    const struct
    {
        const char* tipo;
        const char* id;
        QString documento;
        QString itens;
    } casos[] = {
        {"OP", "81", QStringLiteral("OP81"),
         QStringLiteral("[{\"codigo_produto_origem\":\"4003\",\"codigo_almoxarifado_origem\":2,\"id_endereco_origem\":"
                        "\" \",\"codigo_produto_destino\":\"4001\",\"codigo_almoxarifado_destino\":2,"
                        "\"id_endereco_destino\":\" \",\"quantidade\":5,\"peso\":6}]")},
        {"EP", "82", QStringLiteral("EP82"),
         QStringLiteral("[{\"codigo_produto_origem\":\"4001\",\"codigo_almoxarifado_origem\":3,\"id_endereco_origem\":"
                        "\" \",\"codigo_produto_destino\":\"4002\",\"codigo_almoxarifado_destino\":3,"
                        "\"id_endereco_destino\":\" \",\"quantidade\":4,\"peso\":4.8}]")},
        {"NF", "83", QStringLiteral("NE83"),
         QStringLiteral("[{\"codigo_produto_origem\":\"4003\",\"codigo_almoxarifado_origem\":4,\"id_endereco_origem\":"
                        "\" \",\"codigo_produto_destino\":\"4001\",\"codigo_almoxarifado_destino\":4,"
                        "\"id_endereco_destino\":\" \",\"quantidade\":7,\"peso\":7.7}]")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        webhooks.http().limparRequisicoes();
        ASSERT_EQ(reclassificar(QString::fromLatin1(c.id), QString::fromLatin1(c.tipo)), QStringLiteral("OK"));
        ASSERT_EQ(webhooks.http().requisicoes().size(), 1);
        const net::OrderedJson corpo =
            *net::OrderedJson::parse(QString::fromUtf8(webhooks.http().requisicoes().front().corpo));
        const net::OrderedJson& dados = *corpo.member(QStringLiteral("dados"));
        EXPECT_EQ(dados.member(QStringLiteral("documento"))->text(), c.documento);
        EXPECT_EQ(dados.member(QStringLiteral("itens"))->toJson(), c.itens);
    }
    // A production order ('P') is no reclassification order, and one without composition no "EP".
    EXPECT_EQ(reclassificar(QStringLiteral("82"), QStringLiteral("OP")), QStringLiteral("OK"));
    EXPECT_EQ(reclassificar(QStringLiteral("81"), QStringLiteral("EP")), QStringLiteral("OK"));
    EXPECT_EQ(webhooks.http().requisicoes().size(), 1);
}

TEST_F(WebhooksTest, LogWritesWaitForTheSharedTransactionAndSurviveItsRollback)
{
    m_base.startTransaction();
    exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET SITUACAO = 'D' WHERE SEQUENCIAL_PEDIDO = 7002"));
    ASSERT_EQ(reclassificar(), QStringLiteral("OK"));
    EXPECT_EQ(frame::EscritasPendentes::instancia().pendentes(), 1);
    EXPECT_FALSE(frame::EscritasPendentes::instancia().tentar());
    m_base.rollback();

    // The timer makes it; nothing else is needed.
    for (int i = 0; i < 50 && frame::EscritasPendentes::instancia().pendentes() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_EQ(frame::EscritasPendentes::instancia().pendentes(), 0);
    EXPECT_EQ(log(), QStringList{QStringLiteral("Reclassificacao|EXCLUSÃO|701|Integração Concluida|0")});
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7002")),
              QStringLiteral("A"));
}

TEST_F(WebhooksTest, TheOwnConnectionTakesTheSharedSessionsCompany)
{
    m_base.close();
    m_base.setParams({QStringLiteral("SERVER NAME=") + arquivo, QStringLiteral("USER NAME=MERVA"),
                      QStringLiteral("DEFAULT COMPANY=2")});
    m_base.attachHandle(m_sql->name());
    frame::ConexaoPropria propria;
    db::Query empresa(nullptr, propria.alias());
    empresa.setSqlText(QStringLiteral("SELECT MERVA.PKG_MERVA.GET_EMPRESA EMPRESA, TO_CHAR(1.5) NUMERO FROM DUAL"));
    empresa.open();
    EXPECT_EQ(empresa.fieldByName(QStringLiteral("EMPRESA")).asInteger(), 2);
    EXPECT_EQ(empresa.fieldByName(QStringLiteral("NUMERO")).asString(), QStringLiteral("1,5"));

    m_base.close();
    try {
        frame::ConexaoPropria semCompartilhada;
        ADD_FAILURE() << "connected without a shared connection";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível conectar ao banco de dados."));
    }
}

} // namespace
