// The card-checkout client over the checkout stand-in: requests, token, the order's card columns,
// its card history, the link's e-mail and the integration log.

#include "billing/Cielo_API_Checkout.h"
#include "checkout_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace {

class CheckoutTest : public CheckoutFixture
{
protected:
    QString cartao()
    {
        return valor(QStringLiteral("SELECT CARTAO_SITUACAO FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001"))
            .toString();
    }
    // "<operation>|<status>|<value>" of the order's card history, in order.
    QStringList historico()
    {
        QStringList saida;
        for (const QVariantList& l : linhas(QStringLiteral(
                 "SELECT OPERACAO, STATUS, VALOR FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO "
                 "WHERE SEQUENCIAL_PEDIDO = 7001 ORDER BY ID_HISTORICO_TRANSACAO_CARTAO")))
            saida << QStringLiteral("%1|%2|%3").arg(l.value(0).toString(), l.value(1).toString(),
                                                    l.value(2).isNull() ? QString()
                                                                        : QString::number(l.value(2).toDouble(), 'f', 2));
        return saida;
    }
    QString token() { return valor(QStringLiteral("SELECT TOKEN FROM MERVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 12")).toString(); }
};

TEST_F(CheckoutTest, CreatingTheLinkStoresItNotifiesTheCustomerAndLogsTheCall)
{
    QString retorno;
    ASSERT_EQ(checkout(QStringLiteral("CriarLinkPagamento"), QStringLiteral("7001"), &retorno), QStringLiteral("OK"));

    const QList<standin::RequisicaoGravada> recebidas = checkoutApi.http().requisicoes();
    ASSERT_EQ(recebidas.size(), 2);
    EXPECT_EQ(recebidas.at(0).alvo, "/api/oauth/token");
    EXPECT_EQ(recebidas.at(0).cabecalho("Authorization"), "Basic " + QByteArray("transdemo:demo-checkout").toBase64());
    const standin::RequisicaoGravada& criacao = recebidas.at(1);
    EXPECT_EQ(criacao.metodo + ' ' + criacao.alvo, "POST /api/public/v1/products");
    EXPECT_EQ(criacao.cabecalho("Authorization"), "Bearer " + token().toUtf8());
    // 2 kg of picanha and two boxes of 1.2 kg; 269.80 pre-authorised 10 % above.
    EXPECT_EQ(QString::fromUtf8(criacao.corpo),
              QStringLiteral("{\"Type\":\"Asset\",\"name\":\"Pedido (7001)\",\"description\":\"PICANHA BOVINA RESFR - "
                             "2,000(KG) - 179,80|HAMBÚRGUER BOVINO CA - 2,400(KG) - 90,00|\",\"showDescription\":\"true\","
                             "\"price\":\"29678\",\"weight\":\"4400\",\"shipping\":{\"type\":\"Free\"},"
                             "\"SoftDescriptor\":\"Pedido7001\"}"));

    const standin::LinkCheckout link = checkoutApi.links().first();
    EXPECT_EQ(linhas(QStringLiteral("SELECT ID_LINK, URL_LINK, SITUACAO, CARTAO_SITUACAO, "
                                    "TO_CHAR(PERCENTUAL_PRE_AUTORIZACAO) FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001"))
                  .front(),
              (QVariantList{link.id, link.shortUrl, QStringLiteral("E"), QStringLiteral("P"), QStringLiteral("10")}));
    EXPECT_EQ(historico(), QStringList{QStringLiteral("A|1|296.78")});
    EXPECT_EQ(valor(QStringLiteral("SELECT LINK_PREAUTORIZACAO FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO")), link.shortUrl);
    const QList<QVariantList> aviso = linhas(QStringLiteral(
        "SELECT DESTINATARIO, ASSUNTO, MENSAGEM FROM MERVA.NOTIFICACAO WHERE TABELA = 'MERVA_VEN.PEDIDO' AND CHAVE = '7001'"));
    ASSERT_EQ(aviso.size(), 1);
    EXPECT_EQ(aviso.front().at(0), QStringLiteral("financeiro@terminaldemo.com.br;contasareceber@terminaldemo.com.br"));
    EXPECT_EQ(aviso.front().at(1), QStringLiteral("Link de pagamento do pedido 7001"));
    EXPECT_TRUE(aviso.front().at(2).toString().contains(link.shortUrl));

    // The token's call is not logged; its reply never reaches the log.
    EXPECT_EQ(log(), QStringList{QStringLiteral("CriarLinkPagamento|INCLUSÃO|7001|Integração Concluida|0")});
    EXPECT_EQ(contagem(QStringLiteral("MERVA_MAT.INTEGRACAO_LOG WHERE INSTR(JSON_RETORNO, '") + token() +
                       QStringLiteral("') > 0 OR INSTR(JSON_ENVIO, '") + token() + QStringLiteral("') > 0")),
              0);
}

TEST_F(CheckoutTest, TheTokenIsRenewedOnceWhenItsValidityEnds)
{
    ASSERT_EQ(checkout(QStringLiteral("CriarLinkPagamento")), QStringLiteral("OK"));
    ASSERT_EQ(checkout(QStringLiteral("ConsultarLinkPagamento")), QStringLiteral("OK"));
    EXPECT_EQ(checkoutApi.tokensEmitidos(), 1);
    const QString primeiro = token();

    // The service let it expire while the register still counts on it: refused, not renewed.
    checkoutApi.expirarTokens();
    const QString recusada = checkout(QStringLiteral("ConsultarLinkPagamento"));
    EXPECT_TRUE(recusada.contains(QStringLiteral("Erro ao executar "))) << recusada.toStdString();
    EXPECT_TRUE(recusada.contains(QStringLiteral("Token inválido ou expirado"))) << recusada.toStdString();
    EXPECT_EQ(checkoutApi.tokensEmitidos(), 1);

    // Its validity over in the register too: one new token, and the call goes with it.
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = ADD_MONTHS(SYSDATE, -1) "
                        "WHERE ID_INTEGRACAO_API = 12"));
    EXPECT_EQ(checkout(QStringLiteral("ConsultarLinkPagamento")), QStringLiteral("OK"));
    EXPECT_EQ(checkoutApi.tokensEmitidos(), 2);
    EXPECT_NE(token(), primeiro);
    EXPECT_EQ(checkoutApi.http().requisicoes().last().cabecalho("Authorization"), "Bearer " + token().toUtf8());
    const QDateTime validade =
        valor(QStringLiteral("SELECT VALIDADE_TOKEN FROM MERVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 12"))
            .toDateTime();
    EXPECT_LE(qAbs(QDateTime::currentDateTime().secsTo(validade) - 3600), 5);

    // A token resource that fails.
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL WHERE ID_INTEGRACAO_API = 12"));
    checkoutApi.setCredenciais(QStringLiteral("transdemo"), QStringLiteral("outra"));
    const QString falhaToken = checkout(QStringLiteral("ConsultarLinkPagamento"));
    EXPECT_TRUE(falhaToken.startsWith(QStringLiteral("Falha ao gerar novo token. Erro ao executar (HTTP 401) ")))
        << falhaToken.toStdString();
    EXPECT_EQ(log().last(), QStringLiteral("Token|INCLUSÃO||Integração Pendente (Cliente)|1"));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_MAT.INTEGRACAO_LOG WHERE INSTR(JSON_RETORNO, '") + token() +
                       QStringLiteral("') > 0")),
              0);
}

TEST_F(CheckoutTest, FromLinkToCaptureTheOrderFollowsThePayment)
{
    const QString numero = pedidoAutorizado();
    EXPECT_EQ(linhas(QStringLiteral("SELECT ORDER_NUMBER_LINK, SITUACAO, CARTAO_SITUACAO FROM MERVA_VEN.PEDIDO "
                                    "WHERE SEQUENCIAL_PEDIDO = 7001"))
                  .front(),
              (QVariantList{numero, QStringLiteral("A"), QStringLiteral("A")}));
    EXPECT_EQ(historico(), (QStringList{QStringLiteral("A|1|296.78"), QStringLiteral("P|7|296.78")}));

    // The customer's payment is captured by the store already: paid.
    checkoutApi.moverPagamento(numero, QStringLiteral("Paid"));
    ASSERT_EQ(checkout(QStringLiteral("ConsultarPagamentoCheckoutOrderNumber")), QStringLiteral("OK"));
    EXPECT_EQ(historico().last(), QStringLiteral("F|2|296.78"));
    const standin::PedidoCheckout pago = checkoutApi.pedidos().value(numero);
    EXPECT_EQ(linhas(QStringLiteral("SELECT BANDEIRA, CODIGO_AUTORIZACAO FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO "
                                    "WHERE OPERACAO = 'F'"))
                  .front(),
              (QVariantList{pago.bandeira, pago.codigoAutorizacao}));
    // Asked again: one more row, the order as it was.
    ASSERT_EQ(checkout(QStringLiteral("ConsultarPagamentoCheckoutOrderNumber")), QStringLiteral("OK"));
    EXPECT_EQ(historico().size(), 4);
    EXPECT_EQ(cartao(), QStringLiteral("A"));

    // The note's titles equal the amount sent: captured whole.
    checkoutApi.moverPagamento(numero, QStringLiteral("Authorized"));
    checkoutApi.http().limparRequisicoes();
    ASSERT_EQ(checkout(QStringLiteral("CapturarTransacao")), QStringLiteral("OK"));
    EXPECT_EQ(requisicoes(checkoutApi.http()),
              QStringList{QStringLiteral("PUT /api/public/v2/orders/%1/capture").arg(numero)});
    EXPECT_EQ(historico().last(), QStringLiteral("V|2|296.78"));
    EXPECT_EQ(checkoutApi.pedidos().value(numero).capturas, QList<qint64>{29678});
    EXPECT_EQ(log().last(), QStringLiteral("CapturarTransacao|ALTERAÇÃO|7001|Integração Concluida|0"));
}

TEST_F(CheckoutTest, CaptureAndVoidByTheNotesAmountAndTheServicesStatus)
{
    const QString numero = pedidoAutorizado();
    const int linhasAntes = historico().size();

    checkoutApi.setStatusTransacao(numero, 4);
    EXPECT_EQ(checkout(QStringLiteral("CapturarTransacao")),
              QStringLiteral("Erro ao capturar a transação: Transação expirada"));
    EXPECT_EQ(historico().size(), linhasAntes);
    EXPECT_EQ(cartao(), QStringLiteral("A"));

    // The note's receivable titles are less than what was sent: only they are captured.
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (70011, 250.4)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (70011, 0, 7001)"));
    checkoutApi.setStatusTransacao(numero, 2);
    checkoutApi.http().limparRequisicoes();
    ASSERT_EQ(checkout(QStringLiteral("CapturarTransacao")), QStringLiteral("OK"));
    EXPECT_EQ(requisicoes(checkoutApi.http()),
              QStringList{QStringLiteral("PUT /api/public/v2/orders/%1/capture?amount=25040").arg(numero)});
    EXPECT_EQ(historico().last(), QStringLiteral("V|2|250.40"));

    // More than what was sent cannot be captured nor voided: nothing goes out.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET VALOR = 300 WHERE SEQUENCIAL_TITULO_RECEBER = 70011"));
    exec(QStringLiteral("UPDATE MERVA_VEN.HISTORICO_TRANSACAO_CARTAO SET VALOR = 296.78"));
    checkoutApi.http().limparRequisicoes();
    for (const char* operacao : {"CapturarTransacao", "CancelarTransacao"})
        EXPECT_EQ(checkout(QString::fromLatin1(operacao)),
                  QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de "
                                 "Crédito, Verifique."));
    EXPECT_TRUE(checkoutApi.http().requisicoes().isEmpty());

    // A void of the whole is recorded as cancelled; a second one is refused here.
    exec(QStringLiteral("DELETE FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_PEDIDO = 7001"));
    checkoutApi.setStatusTransacao(numero, 5);
    ASSERT_EQ(checkout(QStringLiteral("CancelarTransacao")), QStringLiteral("OK"));
    EXPECT_EQ(historico().last(), QStringLiteral("C|5|296.78"));
    EXPECT_EQ(cartao(), QStringLiteral("C"));
    EXPECT_EQ(checkout(QStringLiteral("CancelarTransacao")),
              QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
}

TEST_F(CheckoutTest, AnUnpaidLinkReadsAsExpiredOnceItsValidityEnded)
{
    ASSERT_EQ(checkout(QStringLiteral("CriarLinkPagamento")), QStringLiteral("OK"));
    // Still valid: the 404 is an error.
    const QString erro = checkout(QStringLiteral("ConsultarPagamentoIDLink"));
    EXPECT_EQ(erro, QStringLiteral("{\"errorCode\": \"404\", \"status\": \"Erro\", \"message\": \"Erro ao executar (HTTP 404) "
                                   "o serviço não informou o motivo.\"}"));
    EXPECT_EQ(cartao(), QStringLiteral("P"));

    exec(QStringLiteral("UPDATE MERVA_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = ADD_MONTHS(SYSDATE, -1)"));
    QString retorno;
    ASSERT_EQ(checkout(QStringLiteral("ConsultarPagamentoIDLink"), QStringLiteral("7001"), &retorno), QStringLiteral("OK"));
    EXPECT_TRUE(retorno.contains(QStringLiteral("\"status\":\"EXPIRED\""))) << retorno.toStdString();
    EXPECT_EQ(linhas(QStringLiteral("SELECT SITUACAO, CARTAO_SITUACAO FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001"))
                  .front(),
              (QVariantList{QStringLiteral("C"), QStringLiteral("C")}));
    EXPECT_EQ(historico().last(), QStringLiteral("C|4|0.00"));
    EXPECT_EQ(log().last(), QStringLiteral("ConsultarPagamentoIDLink|CONSULTA|7001|Integração Pendente (Cliente)|1"));
}

TEST_F(CheckoutTest, ChecksBeforeTheCallSendNothing)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, "
                        "TIPO_INTEGRACAO_API) VALUES (21, 'Cartão (maquininha)', 'CT', 2)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
                        "ID_ESPECIE_COBRANCA, ID_LINK, ORDER_NUMBER_LINK) VALUES (7005, 1, 531, 'A', 21, 'x', 'y')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
                        "ID_ESPECIE_COBRANCA, ID_LINK, ORDER_NUMBER_LINK) VALUES (7006, 1, 531, 'A', 20, '../x', 'a?b=1')"));
    const struct
    {
        const char* operacao;
        const char* pedido;
        QString resultado;
    } casos[] = {
        {"CapturarTransacao", "7005", QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique.")},
        {"ConsultarLinkPagamento", "7001", QStringLiteral("ID Link Checkout Cielo não localizado, Verifique.")},
        {"ConsultarPagamentoCheckoutOrderNumber", "7001",
         QStringLiteral("Order Number Link não gerado para o pedido, Verifique.")},
        {"ConsultarPagamentoIDLink", "7006", QStringLiteral("ID Link Checkout Cielo inválido (../x), Verifique.")},
        {"CapturarTransacao", "7006", QStringLiteral("Order Number Link inválido (a?b=1), Verifique.")},
        {"CriarLinkPagamento", "8000", QStringLiteral("Pedido não foi encontrado, Verifique.")},
        {"CriarLinkPagamento", "sete", QStringLiteral("Pedido não foi encontrado, Verifique.")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(checkout(QString::fromLatin1(c.operacao), QString::fromLatin1(c.pedido)), c.resultado) << c.operacao;
    EXPECT_TRUE(checkoutApi.http().requisicoes().isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(CheckoutTest, RepliesThatCannotBeTrustedChangeNothing)
{
    const struct
    {
        const char* caso;
        QByteArray corpo;
        QString inicio;
    } casos[] = {
        {"link id that would change a path", R"({"id":"../../x","shortUrl":"https://cielo.demo.invalid/a"})",
         QStringLiteral("O retorno da API não trouxe um ID Link válido")},
        {"payment link that is not https", R"({"id":"abc","shortUrl":"http://pague.example/a"})",
         QStringLiteral("O retorno da API não trouxe um link de pagamento https válido")},
        {"empty reply", "", QStringLiteral("Retorno da API vazio. Por favor verifique.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        checkoutApi.http().roteirizar({.metodo = "POST",
                                       .caminho = QStringLiteral("/api/public/v1/products"),
                                       .resposta = standin::RespostaHttp::binario(c.corpo, "application/json", 201)});
        EXPECT_TRUE(checkout(QStringLiteral("CriarLinkPagamento")).startsWith(c.inicio));
        EXPECT_EQ(cartao(), QString());
        EXPECT_TRUE(historico().isEmpty());
        EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO WHERE CHAVE = '7001'")), 0);
    }

    // A capture reply without a transaction status captures nothing.
    pedidoAutorizado();
    checkoutApi.http().roteirizar({.resposta = standin::RespostaHttp::binario(R"({"success":true})", "application/json")});
    EXPECT_TRUE(checkout(QStringLiteral("CapturarTransacao"))
                    .startsWith(QStringLiteral("O retorno da API não trouxe a situação da transação")));
    EXPECT_NE(historico().last().left(1), QStringLiteral("V"));
}

TEST_F(CheckoutTest, ALateReplyTimesOutAndWritesNothingButTheLog)
{
    checkoutApi.http().roteirizar({.metodo = "POST", .caminho = QStringLiteral("/api/public/v1/products"), .atrasoMs = 3000});
    const QString resultado = checkout(QStringLiteral("CriarLinkPagamento"));
    EXPECT_TRUE(resultado.contains(QStringLiteral("Erro ao executar Tempo esgotado aguardando a resposta de "))) << resultado.toStdString();
    EXPECT_EQ(cartao(), QString());
    EXPECT_TRUE(historico().isEmpty());
    EXPECT_EQ(log(), QStringList{QStringLiteral("CriarLinkPagamento|INCLUSÃO|7001|Integração Pendente (Falha)|1")});
}

// Every way the service can fail the link's creation: the error object names the cause, carries
// the service's own status only when it answered one, the log row says the call is pending, and
// the order keeps its card columns, history and pre-authorisation percentage.
TEST_F(CheckoutTest, EveryFailureOfTheServiceIsToldByItsCauseAndChangesNothing)
{
    // A token that is still valid: the calls go straight to the link's creation.
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET TOKEN = 'vigente', VALIDADE_TOKEN = ADD_MONTHS(SYSDATE, 1) "
                        "WHERE ID_INTEGRACAO_API = 12"));
    const QString criacao = QStringLiteral("/api/public/v1/products");
    const struct
    {
        const char* caso;
        std::function<void()> preparar;
        QString codigo;   // errorCode, empty when the object must have none
        QString causa;    // in the message
        QString situacao; // of the log row
    } casos[] = {
        {"500 without a body",
         [&] {
             checkoutApi.http().roteirizar(
                 {.metodo = "POST", .caminho = criacao, .resposta = standin::RespostaHttp::binario({}, "application/json", 500)});
         },
         QStringLiteral("500"), QStringLiteral("Erro ao executar (HTTP 500) o serviço não informou o motivo."),
         QStringLiteral("Integração Pendente (Servidor)")},
        {"unreadable reply",
         [&] {
             checkoutApi.http().roteirizar({.metodo = "POST",
                                            .caminho = criacao,
                                            .resposta = standin::RespostaHttp::binario("<html>manutenção</html>",
                                                                                      "text/html", 201)});
         },
         QString(), QStringLiteral("a resposta do serviço não pôde ser lida: <html>manutenção</html>"),
         QStringLiteral("Integração Pendente (Falha)")},
        {"reply cut halfway",
         [&] {
             checkoutApi.http().roteirizar(
                 {.metodo = "POST", .caminho = criacao, .falha = standin::Falha::CorpoParcial, .fixo = true});
         },
         QString(), QStringLiteral("Erro ao executar "), QStringLiteral("Integração Pendente (Falha)")},
        {"reply past the size limit",
         [&] {
             checkoutApi.http().roteirizar(
                 {.metodo = "POST",
                  .caminho = criacao,
                  .resposta = standin::RespostaHttp::binario("{\"id\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}",
                                                            "application/json", 201)});
         },
         QString(), QStringLiteral("Erro ao executar "), QStringLiteral("Integração Pendente (Falha)")},
        {"late reply", [&] { checkoutApi.http().roteirizar({.metodo = "POST", .caminho = criacao, .atrasoMs = 3000}); },
         QString(), QStringLiteral("Erro ao executar Tempo esgotado aguardando a resposta de "),
         QStringLiteral("Integração Pendente (Falha)")},
        {"service down", [&] { checkoutApi.parar(); }, QString(), QStringLiteral("Erro ao executar "),
         QStringLiteral("Conexão Recusada (Servidor não está online)")},
    };
    const QString percentual = QStringLiteral(
        "SELECT NVL(TO_CHAR(PERCENTUAL_PRE_AUTORIZACAO), '-') FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 7001");
    const QVariant percentualAntes = valor(percentual);
    ASSERT_EQ(percentualAntes.toString(), QStringLiteral("-"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        checkoutApi.http().limparRoteiros();
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        c.preparar();

        const QString resultado = checkout(QStringLiteral("CriarLinkPagamento"));
        EXPECT_FALSE(resultado.contains(QStringLiteral("Concluida"))) << resultado.toStdString();
        const QJsonObject erro = QJsonDocument::fromJson(resultado.toUtf8()).object();
        EXPECT_EQ(erro.value(QStringLiteral("status")).toString(), QStringLiteral("Erro")) << resultado.toStdString();
        EXPECT_EQ(erro.contains(QStringLiteral("errorCode")), !c.codigo.isEmpty()) << resultado.toStdString();
        EXPECT_EQ(erro.value(QStringLiteral("errorCode")).toString(), c.codigo);
        const QString mensagem = erro.value(QStringLiteral("message")).toString();
        EXPECT_TRUE(mensagem.contains(c.causa)) << mensagem.toStdString();
        EXPECT_GT(mensagem.size(), QStringLiteral("Erro ao executar ").size()) << mensagem.toStdString();

        EXPECT_EQ(log(), QStringList{QStringLiteral("CriarLinkPagamento|INCLUSÃO|7001|%1|1").arg(c.situacao)});
        EXPECT_EQ(cartao(), QString());
        EXPECT_TRUE(historico().isEmpty());
        EXPECT_EQ(valor(percentual), percentualAntes);
        EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO WHERE CHAVE = '7001'")), 0);
    }
}

TEST_F(CheckoutTest, AnOperationWithoutItsResourceSendsNothing)
{
    exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO IN ('ConsultarLinkPagamento', "
                        "'ExcluirLinkPagamento')"));
    exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ID_LINK = 'abc', URL_LINK = 'https://cielo.demo.invalid/abc', "
                        "CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = 7001"));
    EXPECT_EQ(checkout(QStringLiteral("ConsultarLinkPagamento")), QStringLiteral("Retorno da API vazio. Por favor verifique."));
    // The removal clears the link here all the same.
    EXPECT_EQ(checkout(QStringLiteral("ExcluirLinkPagamento")), QStringLiteral("OK"));
    EXPECT_EQ(linhas(QStringLiteral("SELECT ID_LINK, URL_LINK, CARTAO_SITUACAO FROM MERVA_VEN.PEDIDO "
                                    "WHERE SEQUENCIAL_PEDIDO = 7001"))
                  .front(),
              (QVariantList{QVariant(), QVariant(), QStringLiteral("C")}));
    EXPECT_EQ(historico(), QStringList{QStringLiteral("C|5|")});
    EXPECT_TRUE(checkoutApi.http().requisicoes().isEmpty());
}

TEST(CheckoutJson, FieldsAreFoundDepthFirstAndStatusWordsByTheirCode)
{
    const QString json = QStringLiteral(
        R"({"orders":[{"Payment":{"Status":"Paid","price":"100"}},{"payment":{"status":"Denied"}}],"status":"top"})");
    const struct
    {
        QString chave;
        QString valor;
    } campos[] = {
        {QStringLiteral("status"), QStringLiteral("Paid")},
        {QStringLiteral("PRICE"), QStringLiteral("100")},
        {QStringLiteral("payment"), QStringLiteral("{\"Status\":\"Paid\",\"price\":\"100\"}")},
        {QStringLiteral("ausente"), QString()},
    };
    for (const auto& c : campos)
        EXPECT_EQ(billing::TCieloCheckout::getCamposJsonString(json, c.chave), c.valor) << c.chave.toStdString();
    EXPECT_EQ(billing::TCieloCheckout::getCamposJsonString(QStringLiteral("status: Paid"), QStringLiteral("status")),
              QString());

    const struct
    {
        const char* palavra;
        int codigo;
    } status[] = {{"pending", 1}, {"PAGO", 2}, {"Denied", 3}, {"expirado", 4}, {"Voided", 5},
                  {"Não Finalizado", 6}, {"NOT FINISHED", 6}, {"Authorized", 7}, {"chargeback", 8}, {"", 0},
                  {"Desconhecido", 0}};
    for (const auto& s : status)
        EXPECT_EQ(billing::TCieloCheckout::RetornaCodigoStatus(QString::fromUtf8(s.palavra)), s.codigo) << s.palavra;
}

} // namespace
