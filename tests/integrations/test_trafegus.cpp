#include "monitoramento_fixture.h"

#include "integrations/cores_monitoramento.h"
#include "platform/net/ordered_json.h"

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

} // namespace
