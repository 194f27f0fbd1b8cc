#include "monitoramento_fixture.h"

#include "integrations/cores_monitoramento.h"
#include "platform/net/ordered_json.h"

#include <algorithm>

using integracoes::Acao;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class Trafegus : public MonitoramentoFixture
{
protected:
    QList<standin::RequisicaoGravada> recebidas() { return m_trafegus.http().requisicoes(); }
    QStringList rotas()
    {
        QStringList saida;
        for (const auto& r : recebidas())
            saida << QString::fromLatin1(r.metodo) + QLatin1Char(' ') + r.caminho();
        return saida;
    }
    static Roteiro json(const QByteArray& metodo, const QString& caminho, const QString& corpo, int status = 200)
    {
        return {.metodo = metodo,
                .caminho = caminho,
                .resposta = RespostaHttp::binario(corpo.toUtf8(), "application/json", status)};
    }
};

TEST_F(Trafegus, EnviaRegistersWhatIsMissingInsertsAndActivatesTheTrip)
{
    auto m = abrir(1, 601);
    EXPECT_EQ(m->Caption, QStringLiteral("Integração Monioramento de Viagem - Trafegus"));
    m->executarAcao(Acao::Envia);

    EXPECT_EQ(rotas(), (QStringList{
                           QStringLiteral("GET /api/veiculo/JKL4M56"),
                           QStringLiteral("POST /api/veiculo"),
                           QStringLiteral("GET /api/motorista/731.904.268-13"),
                           QStringLiteral("POST /api/motorista"),
                           QStringLiteral("GET /api/ajudante/460.127.853-80"),
                           QStringLiteral("POST /api/ajudante"),
                           QStringLiteral("GET /api/transportador/47.382.915/0001-72"),
                           QStringLiteral("POST /api/transportador"),
                           QStringLiteral("POST /api/viagem"),
                           QStringLiteral("PUT /api/viagem/1005/status"),
                       }));
    const QByteArray basica = "Basic " + QByteArray("transteste:segredo-trafegus").toBase64();
    for (const auto& r : recebidas()) {
        EXPECT_EQ(r.cabecalho("Authorization"), basica);
        EXPECT_EQ(r.cabecalho("X-App-Trafegus"), "101");
        EXPECT_EQ(r.cabecalho("Content-Type"), "application/json");
        EXPECT_EQ(r.status, r.metodo == "PUT" ? 201 : 200) << r.caminho().toStdString();
    }
    // A document number with "/" travels as one segment.
    EXPECT_EQ(recebidas()[6].alvo, "/api/transportador/47.382.915%2F0001-72");
    EXPECT_EQ(recebidas()[0].corpo, "{}");
    EXPECT_EQ(recebidas().last().corpo, " {\"status_viagem\":{\"id_novo_status\":1}}");

    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_TRAFEGUS FROM MERVA_FRO.EQUIPAMENTO")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM MERVA_RH.FUNCIONARIO WHERE ID_ENTIDADE = 21")).toString(),
              QStringLiteral("1002"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM MERVA_RH.FUNCIONARIO WHERE ID_ENTIDADE = 22")).toString(),
              QStringLiteral("1003"));
    EXPECT_EQ(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO || '/' || ID_VIAGEM_TRAFEGUS FROM MERVA_VEN.ROMANEIO "
                                   "WHERE SEQUENCIAL_ROMANEIO = 601"))
                  .toString(),
              QStringLiteral("2/1005"));
    EXPECT_EQ(m_trafegus.viagens().value(QStringLiteral("1005")).status, 2);
    EXPECT_TRUE(m->vViagemFaturada);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Viagem Efetivada com sucesso!"), edoc::cor::sucesso()));
    EXPECT_EQ(linhasDoLog(), (QStringList{
                                 QStringLiteral("EnviarVeiculo Placa: JKL4M56 INCLUSÃO|Integração Concluida|EnviarVeiculo"),
                                 QStringLiteral("EnviarMotorista Romaneio: 601 INCLUSÃO|Integração Concluida|EnviarMotorista"),
                                 QStringLiteral("BuscarAjudante Romaneio:601 CONSULTA|Integração Concluida|BuscarAjudante"),
                                 QStringLiteral("EnviarAjudante Romaneio: 601 INCLUSÃO|Integração Concluida|EnviarAjudante"),
                                 QStringLiteral("EnviarTransportador Romaneio: 601 INCLUSÃO|Integração Concluida|EnviarTransportador"),
                                 QStringLiteral("InserirViagem Romaneio: 601 INCLUSÃO|Integração Concluida|InserirViagem"),
                                 QStringLiteral("Efetivando viagem INCLUSÃO|Integração Concluida|AtualizarViagem"),
                             }));
    // The layout T rows carry the call's outcome word as their message.
    EXPECT_EQ(valor(QStringLiteral("SELECT MENSAGEM_RETORNO FROM MERVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = 7")).toString(),
              QStringLiteral("Sucesso"));

    // Cancelled afterwards: the same trip, status 2 to the service.
    m_trafegus.http().limparRequisicoes();
    m->executarAcao(Acao::Cancela);
    EXPECT_EQ(rotas(), QStringList{QStringLiteral("PUT /api/viagem/1005/status")});
    EXPECT_EQ(recebidas().value(0).corpo, " {\"status_viagem\":{\"id_novo_status\":2}}");
    EXPECT_TRUE(m_log.contem(QStringLiteral("Viagem Cancelada com sucesso!"), edoc::cor::sucesso()));
    EXPECT_EQ(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601")).toString(),
              QStringLiteral("3"));
}

TEST_F(Trafegus, CodesAlreadyAtTheServiceAreKeptAndTheTripCodeGoesIntoTheActivation)
{
    m_trafegus.http().roteirizar(json("GET", QStringLiteral("/api/veiculo/JKL4M56"), QStringLiteral("{\"codigo\":\"55\"}")));
    m_trafegus.http().roteirizar(json("POST", QStringLiteral("/api/viagem"), QStringLiteral("{\"cod_viagem\":\"987\"}")));
    m_trafegus.http().roteirizar(json("PUT", QStringLiteral("/api/viagem/987/status"), QStringLiteral("{}"), 201));
    auto m = abrir(1, 601);
    m->executarAcao(Acao::Envia);

    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_TRAFEGUS FROM MERVA_FRO.EQUIPAMENTO")).toString(), QStringLiteral("55"));
    EXPECT_FALSE(rotas().contains(QStringLiteral("POST /api/veiculo")));
    EXPECT_TRUE(rotas().contains(QStringLiteral("PUT /api/viagem/987/status")));
    EXPECT_EQ(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO || '/' || ID_VIAGEM_TRAFEGUS FROM MERVA_VEN.ROMANEIO "
                                   "WHERE SEQUENCIAL_ROMANEIO = 601"))
                  .toString(),
              QStringLiteral("2/987"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Veículo encontrado, iniciando atualização do veículo"), edoc::cor::sucesso()));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Viagem Efetivada com sucesso!"), edoc::cor::sucesso()));
}

TEST_F(Trafegus, RefusalsAndFailuresStopTheSendWhereTheyHappen)
{
    const struct
    {
        Roteiro roteiro;
        QStringList linhasVermelhas; // the beginnings of the last lines, in order
        QString ultimaRota;
        QString linhaDoLog;
    } casos[] = {
        {json("GET", QStringLiteral("/api/veiculo/JKL4M56"), QStringLiteral("{\"error\":[\"nao achei\"]}"), 404),
         {QStringLiteral("Atenção! Falha na Busca de Veículo - {\"error\":[\"nao achei\"]}"),
          QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API")},
         QStringLiteral("GET /api/veiculo/JKL4M56"),
         QStringLiteral("BuscarVeiculo Placa: JKL4M56 INCLUSÃO|Integração Pendente (Cliente)|BuscarVeiculo")},
        {json("POST", QStringLiteral("/api/veiculo"), QStringLiteral("{\"error\":[\"placa inválida\"]}")),
         {QStringLiteral("Falha! [\"placa inválida\"]")},
         QStringLiteral("POST /api/veiculo"),
         QStringLiteral("EnviarVeiculo Placa: JKL4M56 INCLUSÃO|Integração Pendente (Falha)|EnviarVeiculo")},
        // A reply whose "error" is not a list is not the service's: the send aborts.
        {json("POST", QStringLiteral("/api/veiculo"), QStringLiteral("{\"error\":\"placa\"}")),
         {QStringLiteral("Atenção! Falha no Envio de Veículo - placa"),
          QStringLiteral("O membro \"error\" da resposta não é uma lista.")},
         QStringLiteral("POST /api/veiculo"),
         QStringLiteral("EnviarVeiculo Placa: JKL4M56 INCLUSÃO|Integração Pendente (Falha)|EnviarVeiculo")},
        {json("POST", QStringLiteral("/api/viagem"), QStringLiteral("{\"mensagem\":[\"Motorista bloqueado\"]}")),
         {QStringLiteral("[\"Motorista bloqueado\"]")},
         QStringLiteral("POST /api/viagem"),
         QStringLiteral("InserirViagem Romaneio: 601 INCLUSÃO|Integração Pendente (Falha)|InserirViagem")},
        // A trip code that would change the activation's address is refused.
        {json("POST", QStringLiteral("/api/viagem"), QStringLiteral("{\"cod_viagem\":\"../1?x=2\"}")),
         {QStringLiteral("O código de viagem devolvido pelo Trafegus não é válido: \"../1?x=2\"")},
         QStringLiteral("POST /api/viagem"),
         QStringLiteral("InserirViagem Romaneio: 601 INCLUSÃO|Integração Pendente (Falha)|InserirViagem")},
        {{.metodo = "POST", .caminho = QStringLiteral("/api/viagem"), .falha = standin::Falha::DerrubarAntes, .fixo = true},
         {QStringLiteral("Atenção! Falha no Envio de Viagem - "), QStringLiteral("REST request failed: ")},
         QStringLiteral("POST /api/viagem"),
         QStringLiteral("InserirViagem Romaneio: 601 INCLUSÃO|Integração Pendente (Falha)|InserirViagem")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linhaDoLog.toStdString());
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        m_trafegus.http().limparRoteiros();
        m_trafegus.http().limparRequisicoes();
        m_log.linhas.clear();
        m_trafegus.http().roteirizar(caso.roteiro);
        auto m = abrir(1, 601);
        m->executarAcao(Acao::Envia);

        EXPECT_EQ(rotas().last(), caso.ultimaRota);
        ASSERT_GE(m_log.linhas.size(), caso.linhasVermelhas.size());
        const qsizetype primeira = m_log.linhas.size() - caso.linhasVermelhas.size();
        for (qsizetype i = 0; i < caso.linhasVermelhas.size(); ++i) {
            EXPECT_TRUE(m_log.linhas[primeira + i].first.startsWith(caso.linhasVermelhas[i])) << m_log.linhas[primeira + i].first.toStdString();
            EXPECT_EQ(m_log.linhas[primeira + i].second, edoc::cor::falha());
        }
        EXPECT_EQ(linhasDoLog().last(), caso.linhaDoLog);
        EXPECT_TRUE(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601"))
                        .isNull());
        EXPECT_FALSE(m->vViagemFaturada);
    }
}

// A call that gets no reply shows why in its red line; one whose failure ends the send leaves the
// cause in the action's last line and in the pending row, for the console to show.
TEST_F(Trafegus, AFailedResourceCallKeepsItsCause)
{
    const struct
    {
        Acao acao;
        Roteiro roteiro;
        QString linhaVermelha;
        bool pendente; // the failure reaches the action's end, which writes the pending row
    } casos[] = {
        {Acao::Envia,
         {.metodo = "POST", .caminho = QStringLiteral("/api/veiculo"), .falha = standin::Falha::DerrubarAntes, .fixo = true},
         QStringLiteral("Atenção! Falha no Envio de Veículo - REST request failed: "),
         true},
        {Acao::Resolve,
         {.metodo = "PUT", .caminho = QStringLiteral("/api/viagem/77/status"), .falha = standin::Falha::DerrubarAntes,
          .fixo = true},
         QStringLiteral("Atenção! Falha na efetivação da viagem - REST request failed: "),
         true},
        {Acao::Cancela,
         {.metodo = "PUT", .caminho = QStringLiteral("/api/viagem/77/status"), .falha = standin::Falha::DerrubarAntes,
          .fixo = true},
         QStringLiteral("Atenção! Falha no cancelamento da viagem - REST request failed: "),
         false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linhaVermelha.toStdString());
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        m_trafegus.http().limparRoteiros();
        m_log.linhas.clear();
        m_trafegus.http().roteirizar(caso.roteiro);
        if (caso.acao != Acao::Envia)
            exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1', ID_VIAGEM_TRAFEGUS = '77' "
                                "WHERE SEQUENCIAL_ROMANEIO = 601"));
        auto m = abrir(1, 601);
        m->executarAcao(caso.acao);

        const auto vermelha = std::find_if(m_log.linhas.cbegin(), m_log.linhas.cend(), [&](const auto& linha) {
            return linha.first.startsWith(caso.linhaVermelha) && linha.second == edoc::cor::falha();
        });
        ASSERT_NE(vermelha, m_log.linhas.cend());
        const QString causa = vermelha->first.mid(vermelha->first.indexOf(QLatin1String("REST request failed")));
        EXPECT_GT(causa.size(), QStringLiteral("REST request failed: ").size()) << "the reason follows";
        if (caso.pendente) {
            EXPECT_EQ(m_log.linhas.last().first, causa);
            EXPECT_EQ(valor(QStringLiteral("SELECT JSON_RETORNO FROM MERVA_MAT.INTEGRACAO_LOG")).toString(), causa);
        }
    }
}

TEST_F(Trafegus, AnActivationOrCancellationNotAnswered201StaysPending)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1', ID_VIAGEM_TRAFEGUS = '77' "
                        "WHERE SEQUENCIAL_ROMANEIO = 601"));
    m_trafegus.http().roteirizar(json("PUT", QStringLiteral("/api/viagem/77/status"), QStringLiteral("{\"ok\":1}")));
    m_trafegus.http().roteirizar(json("PUT", QStringLiteral("/api/viagem/77/status"), QStringLiteral("{\"ok\":2}")));
    auto m = abrir(1, 601);
    m->executarAcao(Acao::Resolve);
    m->executarAcao(Acao::Cancela);

    EXPECT_EQ(rotas(), (QStringList{QStringLiteral("PUT /api/viagem/77/status"), QStringLiteral("PUT /api/viagem/77/status")}));
    EXPECT_TRUE(m_log.contem(QStringLiteral("{\"ok\":1}"), edoc::cor::falha()));
    EXPECT_TRUE(m_log.contem(QStringLiteral("{\"ok\":2}"), edoc::cor::falha()));
    EXPECT_EQ(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(linhasDoLog(), (QStringList{
                                 QStringLiteral("Efetivando viagem INCLUSÃO|Integração Pendente (Falha)|AtualizarViagem"),
                                 QStringLiteral("Cancelamento viagem INCLUSÃO|Integração Pendente (Falha)|cancelarViagem"),
                             }));
}

TEST_F(Trafegus, AResourceMissingFromTheRegisterSendsNothing)
{
    exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'BuscarVeiculo'"));
    auto m = abrir(1, 601);
    m->executarAcao(Acao::Envia);
    EXPECT_TRUE(recebidas().isEmpty());
    EXPECT_TRUE(m_log.contem(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"),
                             edoc::cor::falha()));
    EXPECT_FALSE(m_log.textos().contains(
        QStringLiteral("Atenção, recurso BuscarVeiculo não parametrizado na API 1, verifique no console de Integração.")));
    EXPECT_TRUE(linhasDoLog().isEmpty());
}

TEST_F(Trafegus, TheTripDocumentCarriesThePlacesInLoadingOrderWithTheirCte)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SITUACAO, VALOR_PRESTACAO_SERVICO_TOTAL) "
                        "VALUES (900, 77, 'A', 1500.5)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SITUACAO) VALUES (901, 78, 'C')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (1, 1, 900, 601001)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (2, 1, 901, 601002)"));
    // An order delivered abroad is no monitored place.
    exec(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, NOME_FANTASIA, UF) VALUES (535, 'Agroexport', 'EX')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
                        "ORDEM_CARREGAMENTO) VALUES (601003, 1, 535, 601, 3)"));
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET POLYLINE_ROTEIRIZADOR = 'abc~x' WHERE SEQUENCIAL_ROMANEIO = 601"));
    auto m = abrir(1, 601);
    const auto lido = net::OrderedJson::parse(m->documentoViagemTrafegus());
    ASSERT_TRUE(lido);
    ASSERT_EQ(lido->member(QStringLiteral("viagem"))->items().size(), 1u);
    const net::OrderedJson& viagem = lido->member(QStringLiteral("viagem"))->items().front();
    QStringList chaves;
    for (const auto& [chave, v] : viagem.members())
        chaves << chave;
    EXPECT_EQ(chaves, (QStringList{"viag_codigo_externo", "viag_ttra_codigo", "viag_pgpg_codigo", "documento_transportador",
                                   "viag_valor_carga", "veiculos", "motoristas", "viag_previsao_inicio", "viag_previsao_fim",
                                   "coordenadas", "origem", "locais", "destino"}));
    const auto texto = [](const net::OrderedJson& o, const char* chave) { return o.member(QLatin1String(chave))->text(); };
    EXPECT_EQ(texto(viagem, "viag_codigo_externo"), QStringLiteral("601"));
    EXPECT_EQ(texto(viagem, "viag_ttra_codigo"), QStringLiteral("2")); // one note goes to another state
    EXPECT_EQ(texto(viagem, "viag_pgpg_codigo"), QStringLiteral("321"));
    EXPECT_EQ(texto(viagem, "viag_valor_carga"), QStringLiteral("50500.5"));
    EXPECT_EQ(texto(viagem, "veiculos"), QStringLiteral("[{\"placa\":\"JKL4M56\"}]"));
    EXPECT_EQ(texto(viagem, "motoristas"), QStringLiteral("[{\"cpf_moto\":\"731.904.268-13\"}]"));
    const QDateTime inicio = QDateTime::fromString(texto(viagem, "viag_previsao_inicio"), Qt::ISODateWithMs);
    EXPECT_EQ(inicio, agora.addSecs(600));
    EXPECT_TRUE(texto(viagem, "viag_previsao_inicio").contains(QLatin1Char('.')));
    EXPECT_EQ(texto(viagem, "coordenadas"), QStringLiteral("abc~x"));
    EXPECT_EQ(texto(*viagem.member(QStringLiteral("origem")), "refe_latitude"), QStringLiteral("-25.428356"));

    const auto& locais = viagem.member(QStringLiteral("locais"))->items();
    ASSERT_EQ(locais.size(), 2u);
    // Served first: Grãos Paulista at its delivery place; then the terminal, with its CT-e.
    EXPECT_EQ(texto(locais[0], "vloc_descricao"), QStringLiteral("Grãos Paulista"));
    EXPECT_EQ(texto(locais[0], "logradouro"), QStringLiteral("Avenida Governador Mário Covas Júnior,s/n"));
    EXPECT_EQ(texto(locais[0], "cep"), QStringLiteral("11095000"));
    EXPECT_EQ(texto(locais[0], "cida_descricao_ibge"), QStringLiteral("3548500"));
    EXPECT_FALSE(locais[0].member(QStringLiteral("conhecimentos")));
    EXPECT_EQ(texto(locais[1], "vloc_descricao"), QStringLiteral("TERMINAL PORTUÁRIO ACAO"));
    EXPECT_EQ(texto(locais[1], "refe_latitude"), QStringLiteral("-25.500830"));
    EXPECT_EQ(texto(locais[1], "conhecimentos"),
              QStringLiteral("[{\"vlco_numero\":\"77\",\"vlco_valor\":\"1500,5\",\"notas_fiscais\":[{\"vnfi_numero\":"
                             "\"1301\",\"vnfi_pedido\":\"601001\",\"vnfi_valor\":\"32000\"}]}]"));
    const net::OrderedJson& destino = *viagem.member(QStringLiteral("destino"));
    EXPECT_EQ(texto(destino, "logradouro"), QStringLiteral("Avenida Governador Mário Covas Júnior"));
    EXPECT_EQ(texto(destino, "conhecimentos"), texto(locais[1], "conhecimentos"));
}

} // namespace
