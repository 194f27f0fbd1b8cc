#include "monitoramento_fixture.h"

#include "integrations/textos_entrega.h"

using integracoes::Acao;
using integracoes::MonitoramentoViagens;
using integracoes::OperacaoLog;

namespace {

class Operacoes : public MonitoramentoFixture
{
protected:
    int requisicoes()
    {
        return int(m_trafegus.http().requisicoes().size() + m_pathfind.http().requisicoes().size() +
                   m_smp.http().requisicoes().size() + m_ravex.http().requisicoes().size());
    }
};

TEST_F(Operacoes, AFailedValidationStopsTheActionBeforeAnyCall)
{
    const struct
    {
        int empresa;
        QString ajuste; // SQL run first
        Acao acao;
        QString linha;
    } casos[] = {
        {1, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1'"), Acao::Envia,
         QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!")},
        {1, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2'"), Acao::Envia,
         QStringLiteral("Atenção Viagem Enviada!")},
        {1, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3'"), Acao::Cancela,
         QStringLiteral("Atenção, Viagem Cancelada")},
        {1, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3'"), Acao::Resolve,
         QStringLiteral("Atenção Viagem Cancelada")},
        {1, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL"), Acao::Resolve,
         QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia")},
        {1, QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET CODIGO_PGR_PADRAO = NULL"), Acao::Envia,
         QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. "
                        "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento")},
        {1, QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET ID_API_CARGA_TRAFEGUS = NULL"), Acao::Envia,
         QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                        "Parâmetros Comerciais, aba Sistema Monitoramento")},
        {3, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2'"), Acao::Cancela,
         QStringLiteral("Atenção viagem não liberada!")},
        {3, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2'"), Acao::Envia,
         QStringLiteral("Viagem em Liberação, utilize a opção Resolve")},
        {3, QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3'"), Acao::Envia,
         QStringLiteral("Viagem Liberada")},
        {3, QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_ID = NULL WHERE SEQUENCIAL_PEDIDO = 603002"),
         Acao::Envia, QStringLiteral("Atenção, pedido 603002 não possui id de monitoramento informado ")},
        {3, QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ROTA_MONITORAMENTO_POI = NULL"), Acao::Envia,
         QStringLiteral("Atenção, pedido  não possui poi de monitoramento informado ")},
        {4, QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET ID_API_RAVEX = NULL"), Acao::Envia,
         QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                        "Parâmetros Comerciais, aba Sistema Monitoramento")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linha.toStdString());
        m_db.connection().startTransaction();
        exec(caso.ajuste);
        m_log.linhas.clear();
        auto m = abrir(caso.empresa, 600 + caso.empresa);
        m->executarAcao(caso.acao);
        EXPECT_TRUE(m_log.contem(caso.linha, edoc::cor::falha())) << m_log.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m->vErro);
        EXPECT_EQ(requisicoes(), 0);
        EXPECT_TRUE(linhasDoLog().isEmpty());
        m_db.connection().rollback();
    }
    // Nothing to cancel while the trip was never sent: the validation passes and nothing goes out.
    auto m = abrir(1, 601);
    m->executarAcao(Acao::Cancela);
    EXPECT_FALSE(m->vErro);
    EXPECT_EQ(requisicoes(), 0);
}

TEST_F(Operacoes, TheLogWriterTellsTheSituationByStatusAndMovesThePointerWithTheRow)
{
    auto m = abrir(3, 603);
    const struct
    {
        int status;
        QString situacao;
        int pendente;
    } casos[] = {
        {200, QStringLiteral("Integração Concluida"), 0},   {299, QStringLiteral("Integração Concluida"), 0},
        {300, QStringLiteral("Integração Pendente (Cliente)"), 1}, {414, QStringLiteral("Integração Pendente (Cliente)"), 1},
        {415, QStringLiteral("ERRO DESCONHECIDO"), 1},       {499, QStringLiteral("ERRO DESCONHECIDO"), 1},
        {500, QStringLiteral("Integração Pendente (Servidor)"), 1}, {511, QStringLiteral("Integração Pendente (Servidor)"), 1},
        {512, QStringLiteral("ERRO DESCONHECIDO"), 1},       {999, QStringLiteral("Integração Pendente (Falha)"), 1},
        {0, QStringLiteral("ERRO DESCONHECIDO"), 1},
    };
    for (const auto& caso : casos) {
        m->gravarLogIntegracao(QStringLiteral("CONFIRMARCARREGAMENTO"), OperacaoLog::Consulta, QString(), QString(2500, 'r'),
                               QString(2500, 'e'), QStringLiteral("603"), caso.status, 3);
        EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO || '/' || RESOLVE_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_LOG "
                                       "ORDER BY ID_INTEGRACAO_LOG DESC FETCH FIRST 1 ROWS ONLY"))
                      .toString(),
                  caso.situacao + QLatin1Char('/') + QString::number(caso.pendente))
            << caso.status;
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT IDENTIFICADOR || '|' || LENGTH(JSON_ENVIO) || '|' || LENGTH(JSON_RETORNO) || '|' || "
                                   "LENGTH(MENSAGEM_RETORNO) || '|' || TIMESTAMP_LOG FROM MERVA_MAT.INTEGRACAO_LOG "
                                   "WHERE ID_INTEGRACAO_LOG = 1"))
                  .toString(),
              QStringLiteral("CONSULTA|2500|2000|2000|07/03/2025 10:30:00"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 31"))
                  .toString(),
              QStringLiteral("07/03/2025 10:30:00"));

    // The route import keeps its own pointer; an unknown resource writes nothing.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                        "PONTEIRO_INTEGRACAO) VALUES (36, 3, 'obterRotas', '01/01/2025 00:00:00')"));
    m->gravarLogIntegracao(QStringLiteral("obterRotas"), OperacaoLog::Patch, QStringLiteral("Rotas"), QString(), QString(),
                           QString(), 200, 3);
    m->gravarLogIntegracao(QStringLiteral("inexistente"), OperacaoLog::Inclusao, QString(), QString(), QString(), QString(),
                           200, 3);
    EXPECT_EQ(linhasDoLog().size(), int(std::size(casos)) + 1);
    EXPECT_EQ(linhasDoLog().last(), QStringLiteral("Rotas PATCH|Integração Concluida|obterRotas"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 36"))
                  .toString(),
              QStringLiteral("01/01/2025 00:00:00"));

    // Layout T writes the call's outcome word as the message, even an empty one.
    auto t = abrir(1, 601);
    t->vMsgRetorno.clear();
    t->gravarLogIntegracao(QStringLiteral("BuscarVeiculo"), OperacaoLog::Consulta, QString(), QStringLiteral("{\"a\":1}"),
                           QString(), QString(), 200, 1);
    EXPECT_TRUE(valor(QStringLiteral("SELECT MENSAGEM_RETORNO FROM MERVA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG DESC "
                                     "FETCH FIRST 1 ROWS ONLY"))
                    .isNull());
}

TEST(Monitoramento, KeySearchAndStatusCheckOfReplies)
{
    const struct
    {
        const char* json;
        const char* valor;
    } buscas[] = {
        {R"({"a":{"codigo":""},"codigo":7})", "7"},
        {R"({"a":[],"codigo":7})", ""},
        {R"({"l":[{"codigo":3}]})", "3"},
        {R"({"x":{"y":{" CODIGO ":"abc"}}})", "abc"},
        {R"({"codigo":"São"})", "S?o"},
        {R"({"codigo":true})", "true"},
        {R"([{"codigo":1}])", ""},
        {"não é json", ""},
    };
    for (const auto& b : buscas)
        EXPECT_EQ(MonitoramentoViagens::getCamposJsonString(QString::fromUtf8(b.json), QStringLiteral("codigo")),
                  QString::fromUtf8(b.valor))
            << b.json;

    const struct
    {
        int status;
        const char* texto;
    } statuses[] = {
        {400, "Falha de Comunicação, verifique a URL no Cadastro de API"},
        {404, "Falha de Comunicação, verifique a URL no Cadastro de API"},
        {401, "Acesso não Autorizado, verifique as Credenciais no Cadastro de API"},
        {403, "Falha de Comunicação, verifique as regras de Acesso a Internet"},
        {402, "Falha de Comunicação"},
        {499, "Falha de Comunicação"},
        {302, nullptr},
        {500, nullptr},
    };
    for (const auto& s : statuses) {
        try {
            MonitoramentoViagens::validarStatusCode(s.status);
            EXPECT_EQ(s.texto, nullptr) << s.status;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(s.texto)) << s.status;
        }
    }
}

TEST(Monitoramento, AddressLinesStayWithinFiftyCharacters)
{
    const QString rua = QStringLiteral("AVENIDA DOUTOR JOÃO DA SILVA CONCEIÇÃO DOS SANTOS PEREIRA");
    EXPECT_EQ(integracoes::enderecoTrafegus(QStringLiteral(" Rua Õ "), QStringLiteral(" 12 ")), QStringLiteral("Rua O,12"));
    const QString trafegus = integracoes::enderecoTrafegus(rua, QStringLiteral("1234"));
    EXPECT_EQ(trafegus.size(), 50);
    EXPECT_TRUE(trafegus.endsWith(QLatin1String(",1234")));
    EXPECT_TRUE(trafegus.startsWith(QLatin1String("AVENIDA DOUTOR JOAO")));
    // The SMP cuts from the street's own length: a street under 49 characters loses more.
    const QString curta = QStringLiteral("RUA DAS FLORES DO CAMPO ALEGRE DE CIMA"); // 38
    EXPECT_EQ(integracoes::enderecoTrafegus(curta, QStringLiteral("1234567890123")).size(), 50);
    EXPECT_EQ(integracoes::enderecoSmp(curta, QStringLiteral("1234567890123")),
              curta.left(38 - 13) + QStringLiteral(",1234567890123"));
    EXPECT_EQ(integracoes::enderecoSmp(rua, QStringLiteral("1234")).size(), 50);
    EXPECT_EQ(integracoes::enderecoSmp(QStringLiteral("Rua A"), QString()), QStringLiteral("Rua A,"));
    EXPECT_EQ(integracoes::cnpjSemPontuacao(QStringLiteral("47.382.915/0001-72")), QStringLiteral("47382915000172"));
}

TEST_F(Operacoes, RavexLogsInWithThePasswordGrantAndOnlyRavexPlansRoutes)
{
    auto m = abrir(4, 604);
    EXPECT_EQ(m->Caption, QStringLiteral("Integração Monioramento de Viagem - Ravex"));
    // "Resolve" has nothing to do for Ravex after its login.
    m->executarAcao(Acao::Resolve);
    const auto login = m_ravex.http().requisicoes();
    ASSERT_EQ(login.size(), 1);
    EXPECT_EQ(login[0].corpo, "password=senha-x&username=usuario-x&grant_type=password");
    EXPECT_EQ(login[0].cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(m_ravex.tokenEmitido(m->accessToken));
    EXPECT_EQ(valor(QStringLiteral("SELECT TOKEN FROM MERVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 4")).toString(),
              m->accessToken);
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG")).toString(), QStringLiteral("{}"));
    EXPECT_FALSE(m->vErro);

    // The route-planning operations of another layout send nothing.
    auto t = abrir(1, 601);
    for (const Acao acao : {Acao::EnviaCarga, Acao::EnviaPedido, Acao::ProcessaRetorno, Acao::CancelaRota}) {
        m_log.linhas.clear();
        t->executarAcao(acao);
        EXPECT_EQ(m_log.textos(), QStringList{QStringLiteral("Operação disponível somente na integração com a Ravex.")});
    }
    EXPECT_EQ(requisicoes(), 1);
}

TEST_F(Operacoes, ACompanyWithoutALayoutAuthenticatesAgainstNoApiAndFails)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'Z' WHERE CODIGO_EMPRESA = 1"));
    auto m = abrir(1, 601);
    EXPECT_EQ(m->vIdApi, 0);
    EXPECT_EQ(m->Caption, QStringLiteral("Integração Monioramento de Viagem"));
    m->executarAcao(Acao::Envia);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"),
                             edoc::cor::falha()));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Atenção, recurso Authenticate não parametrizado na API 0, verifique no console "
                                            "de Integração."),
                             edoc::cor::falha()));
    EXPECT_EQ(requisicoes(), 0);
}

} // namespace
