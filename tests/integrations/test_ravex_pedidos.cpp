#include "ravex_fixture.h"

using integracoes::Acao;
using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class RavexPedidos : public RavexFixture
{
protected:
    void selecionar(std::initializer_list<int> pedidos)
    {
        for (const int p : pedidos)
            exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, %1)").arg(p));
    }
    QString integrados()
    {
        QStringList saida;
        for (const auto& l :
             m_db.connection()
                 .select(QStringLiteral(
                             "SELECT SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO, SITUACAO_INTEGRACAO, NOME_ARQUIVO "
                             "FROM MERVA_VEN.PEDIDO_INTEGRACAO ORDER BY ID_PEDIDO_INTEGRACAO"),
                         {})
                 .rows)
            saida << l.at(0).toString() + l.at(1).toString() + l.at(2).toString() + l.at(3).toString();
        return saida.join(QLatin1Char(' '));
    }
};

TEST_F(RavexPedidos, EnviaPedidosSendsWhatTheServiceLacksAndMarksEachOrder)
{
    selecionar({9002, 9001});
    auto m = abrirRavex();
    m->executarAcao(Acao::EnviaPedido);
    EXPECT_EQ(chamadas(), (QStringList{
                              "POST gruposreferencia",
                              "GET estados/Brasil/PR",
                              // The city is looked up in the state just found.
                              "GET estados/41/cidades/Paranaguá",
                              "POST pontosreferencia",
                              "POST produtos",
                              "POST produtos",
                              "POST pedidos",
                              "POST pedidos/5005/itens",
                              "POST pedidos/5005/itens",
                              "POST gruposreferencia",
                              "GET estados/Brasil/SP",
                              "GET estados/35/cidades/Santos",
                              "POST pontosreferencia",
                              "POST pedidos",
                              "POST pedidos/5010/itens",
                          }));
    const auto pontos = requisicoesDe(QStringLiteral("/pontosreferencia"));
    // A company is still sent as "F"; an order without delivery place carries its customer's address.
    EXPECT_EQ(
        QString::fromUtf8(pontos.at(0).corpo),
        QStringLiteral(
            R"({"codigo":"531","tipoPessoa":"F","cnPjCpf":"61.234.567/0001-17","numeroIdentificacao":"9012345678",)"
            R"("nome":"Terminal Portuário Ação S.A.","telefone":"4134221000","email":"logistica@terminal.com.br",)"
            R"("contato":"Ana","endereco":"Avenida Portuária, 2000","complemento":"","bairro":"Porto",)"
            R"("cep":"83203000","latitude":"-25.5008301234","longitude":"-48.522500","grupoReferenciaId":"5001",)"
            R"("cidadeId":"4118204"})"));
    EXPECT_TRUE(pontos.at(1).corpo.contains(
        R"("endereco":"Avenida Governador Mário Covas Júnior, s/n","complemento":"","bairro":"Alemoa","cep":"11095000",)"
        R"("latitude":"-15,6","longitude":"-46,3","grupoReferenciaId":"5008","cidadeId":"3548500"})"));
    // The order weighs what its lowest product code weighs.
    EXPECT_EQ(
        QString::fromUtf8(requisicoesDe(QStringLiteral("/pedidos")).at(0).corpo),
        QStringLiteral(
            R"({"numero":"9001","estimativaEntrega":"2025-03-10T00:00:00.000Z","dataPedido":)"
            R"("2025-03-05T09:15:00.000Z","pesoBruto":"5.00","pesoLiquido":"5.00","valorPedido":"1500.75",)"
            R"("observacoes":"Entregar \"pela manhã\"","unidadeId":"77","pontoReferenciaId":"5002"})"));
    EXPECT_EQ(requisicoesDe(QStringLiteral("/pedidos/5005/itens")).at(0).corpo,
              R"({"quantidade":"10","valorUnitario":"12.5","produtoId":"5003"})");
    EXPECT_EQ(
        QString::fromUtf8(requisicoesDe(QStringLiteral("/produtos")).at(1).corpo),
        QStringLiteral(
            R"({"codigo":"100","descricao":"SOJA EM GRÃOS","unidade":"KG","pesoLiquido":"1","pesoBruto":"1"})"));
    // The ids where later orders find them: the state and city of the place on the place.
    EXPECT_EQ(
        valor(
            QStringLiteral(
                "SELECT C.ID_INTEGRACAO_RAVEX || '/' || C.ID_UF_RAVEX || '/' || C.ID_CIDADE_RAVEX || ' ' || "
                "L.ID_UF_RAVEX || '/' || L.ID_CIDADE_RAVEX || ' ' || C2.ID_UF_RAVEX || '/' || "
                "C2.ID_INTEGRACAO_RAVEX "
                "FROM MERVA_FIN.CLIENTE C, MERVA_FIN.LOCAL_ENTREGA L, MERVA_FIN.CLIENTE C2 "
                "WHERE C.CODIGO_CLIENTE = 531 AND L.SEQUENCIAL_LOCAL_ENTREGA = 1 AND C2.CODIGO_CLIENTE = "
                "533"))
            .toString(),
        QStringLiteral("5002/41/4118204 35/3548500 /5009"));
    EXPECT_EQ(integrados(), QStringLiteral("9001FEAPI 9002FEAPI"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Pedido 9002 integrado com sucesso..."), edoc::cor::sucesso()));
    EXPECT_TRUE(pendencias().isEmpty());

    // Everything known: nothing goes again.
    m_ravex.http().limparRequisicoes();
    m->executarAcao(Acao::EnviaPedido);
    EXPECT_TRUE(chamadas().isEmpty());
    EXPECT_EQ(m_log.textos().count(QStringLiteral("Cidade e Estado já parametrizados...")), 2);
    EXPECT_EQ(integrados(), QStringLiteral("9001FEAPI 9002FEAPI"));
}

TEST_F(RavexPedidos, AnOrderWithoutItemsIsIntegratedAndNoSelectionSendsNothing)
{
    auto m = abrirRavex();
    m->executarAcao(Acao::EnviaPedido);
    EXPECT_EQ(m_log.textos(), QStringList{QStringLiteral("Executando Autenticação")});

    exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = '77', ID_CIDADE_RAVEX = "
                        "'4118204' WHERE CODIGO_CLIENTE = 531"));
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = '8' WHERE SEQUENCIAL_TIPO_CLIENTE = 1"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                        "SITUACAO) VALUES (9006, 4, 531, 'A')"));
    selecionar({9006});
    roteirizar("POST", QStringLiteral("pedidos"),
               RespostaHttp::binario("{\"success\":true,\"data\":66}", "application/json"));
    m->executarAcao(Acao::EnviaPedido);
    EXPECT_EQ(chamadas(), QStringList{"POST pedidos"});
    EXPECT_EQ(integrados(), QStringLiteral("9006FEAPI"));
}

// Each refusal or failure of an order's sends: its red line, its pending row, and the order left
// unmarked.
TEST_F(RavexPedidos, RefusalsAndFailuresEndTheSendsWithTheirLineAndRow)
{
    const struct
    {
        const char* caso;
        std::optional<Roteiro> roteiro;
        bool semCidade; // the service does not know Paranaguá
        QString linha;  // red
        QString pendencia;
    } casos[] = {
        {"refused group",
         Roteiro{.metodo = "POST",
                 .caminho = "/api/gruposreferencia",
                 .resposta = RespostaHttp::binario("{\"success\":false}", "application/json", 400)},
         false,
         "Atenção! Falha no Envio do Grupo de Referência - {\"success\":false}, verifique no console de "
         "integração",
         "Envio de Grupo de Referência Pendente INCLUSÃO|Integração Pendente (Cliente)"},
        {"city without Ravex id", std::nullopt, true,
         "cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na plataforma "
         "Ravex e envie novamente.",
         "Envio de Ponto de Referência Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"state lookup past the time-out",
         Roteiro{.metodo = "GET", .caminho = "/api/estados/Brasil/PR", .atrasoMs = 1500, .fixo = true}, false,
         "Atenção! Falha no ObterEstado - REST request failed: Tempo esgotado aguardando a resposta de "
         "{url}/api/estados/Brasil/PR (0,4 s)., verifique no console de integração",
         "Localiza ObterEstado Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"product 500",
         Roteiro{
             .metodo = "POST", .caminho = "/api/produtos", .resposta = RespostaHttp::texto("falhou", 500)},
         false, "Atenção! Falha no Envio do Produto - falhou, verifique no console de integração",
         "Envio de Produto Pendente INCLUSÃO|Integração Pendente (Servidor)"},
        {"order dropped",
         Roteiro{.metodo = "POST", .caminho = "/api/pedidos", .falha = Falha::DerrubarAntes, .fixo = true},
         false,
         "Atenção! Falha no Envio do Pedido - REST request failed: Falha de comunicação com {url}/api/pedidos: o "
         "servidor encerrou a conexão sem responder — Connection closed, verique no console de integração",
         "Envio de Pedido Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"order id an object",
         Roteiro{.metodo = "POST",
                 .caminho = "/api/pedidos",
                 .resposta =
                     RespostaHttp::binario("{\"success\":true,\"data\":{\"id\":7}}", "application/json")},
         false,
         "Atenção! Falha no Envio do Pedido - {\"success\":true,\"data\":{\"id\":7}}, verique no console de "
         "integração",
         "Envio de Pedido Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"refused item",
         Roteiro{.metodo = "POST",
                 .caminho = "/api/pedidos/5005/itens",
                 .resposta = RespostaHttp::binario("{\"success\":false}", "application/json")},
         false, "{\"success\":false}",
         "Envio de Itens do Pedido Pendente INCLUSÃO|Integração Pendente (Falha)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        comRavexNovo([&](standin::RavexStandin& ravex) {
            if (caso.semCidade)
                ravex.adicionarCidade(41, QStringLiteral("Paranaguá"), 0);
            if (caso.roteiro)
                ravex.http().roteirizar(*caso.roteiro);
            selecionar({9001});
            auto m = abrirRavex();
            m->configuracao.tempoLimiteMs = 400;
            m->executarAcao(Acao::EnviaPedido);
            // A failure without a reply names its cause.
            EXPECT_TRUE(m_log.contem(QString(caso.linha).replace(QStringLiteral("{url}"), ravex.http().urlBase()),
                                     edoc::cor::falha()))
                << m_log.textos().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pendencias(), QStringList{caso.pendencia});
            EXPECT_TRUE(integrados().isEmpty());
        });
    }
}

TEST_F(RavexPedidos, ThePointUpdateKeepsTheIdItsReplyGivesUnderId)
{
    selecionar({9001});
    auto m = abrirRavex();
    m->executarAcao(Acao::EnviaPedido);
    m->vSequencialPedido = 9001;
    m->openQuerys(QStringLiteral("EnviaPedidoRavex"));
    m->alterarPontoReferencia(QStringLiteral("AlterarPontoReferencia"), 4);
    const auto alteracao = requisicoesDe(QStringLiteral("/pontosreferencia/5002"));
    ASSERT_EQ(alteracao.size(), 1);
    EXPECT_FALSE(alteracao.at(0).corpo.contains("cidadeId"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Ponto de Referência alterado com sucesso..."), edoc::cor::sucesso()));

    // An id under "data" only is no id: the update fails and the point keeps its own.
    roteirizar("PUT", QStringLiteral("pontosreferencia/5002"),
               RespostaHttp::binario("{\"success\":true,\"data\":5}", "application/json"));
    EXPECT_THROW(m->alterarPontoReferencia(QStringLiteral("AlterarPontoReferencia"), 4), platform::Abort);
    EXPECT_EQ(m_log.textos().last(),
              QStringLiteral("Atenção! Falha na Alteração do Ponto de Referência - {\"success\":true,\"data\":5}"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM MERVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 531")).toString(),
              QStringLiteral("5002"));
}

} // namespace
