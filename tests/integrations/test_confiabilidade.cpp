#include "monitoramento_fixture.h"

#include "edoc_core/monitoramento_viagem.h"
#include "integrations/monitoramento_viagem_modulo.h"
#include "romaneio_teste.h"

#include <QMap>
#include <QSet>

using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

// The managers' pass over 500 romaneios of a Trafegus company, every third one failing at its
// first call in one of four ways: an error status, a dropped connection, a reply that is not the
// service's and a reply later than the time-out. Each romaneio gets one outcome in the manager's
// log, each failure a pending row, and only a romaneio whose trip code came back changes status.
TEST_F(MonitoramentoFixture, ThePassOverFiveHundredRomaneiosSurvivesAThirdFailing)
{
    qputenv("MDFE_TRAFEGUS_APLICACAO", "101");
    qputenv("MDFE_MONITORAMENTO_TEMPO_LIMITE_MS", "200");
    constexpr int kPrimeiro = 1000;
    constexpr int kQuantidade = 500;
    QSet<int> falhos;
    m_db.connection().startTransaction();
    for (int n = kPrimeiro; n < kPrimeiro + kQuantidade; ++n) {
        const bool falha = (n - kPrimeiro) % 3 == 2;
        for (const QString& sql : romaneioMonitorado(n, 1, falha ? QStringLiteral("F%1").arg(n) : QStringLiteral("JKL4M56")))
            exec(sql);
        exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, %1)").arg(n));
        if (!falha)
            continue;
        falhos.insert(n);
        Roteiro r{.metodo = "GET", .caminho = QStringLiteral("/api/veiculo/F%1").arg(n), .fixo = true};
        switch (falhos.size() % 4) {
        case 0: r.resposta = RespostaHttp::texto(QStringLiteral("indisponível"), 500); break;
        case 1: r.falha = Falha::DerrubarAntes; break;
        case 2: r.resposta = RespostaHttp::binario("[\"não é o que o serviço promete\"]", "application/json"); break;
        case 3: r.atrasoMs = 1500; break;
        }
        m_trafegus.http().roteirizar(r);
    }
    m_db.connection().commit();

    struct : IExibirLog
    {
        QStringList linhas;
        void exibirLog(const QString& texto, const QColor&) override { linhas << texto; }
    } gerenciador;
    integrarMonitoramentoViagem(&integracoes::monitoramentoViagemDoModulo(), 1, gerenciador);
    qunsetenv("MDFE_TRAFEGUS_APLICACAO");
    qunsetenv("MDFE_MONITORAMENTO_TEMPO_LIMITE_MS");

    EXPECT_EQ(gerenciador.linhas.count(QStringLiteral("Envio da Integração Concluída!")), kQuantidade - falhos.size());
    EXPECT_EQ(gerenciador.linhas.filter(QRegularExpression(QStringLiteral("^Erro: "))).size(), falhos.size());
    EXPECT_TRUE(gerenciador.linhas.filter(QStringLiteral("Falha ao enviar")).isEmpty());

    // A pending row for each failed romaneio, under the call that failed.
    QSet<int> comLinhaPendente;
    for (const auto& linha : m_db.connection()
                                 .select(QStringLiteral("SELECT L.CHAVE FROM MERVA_MAT.INTEGRACAO_LOG L WHERE "
                                                        "L.RESOLVE_INTEGRACAO = 1 AND L.IDENTIFICADOR LIKE 'BuscarVeiculo%'"),
                                         {})
                                 .rows)
        comLinhaPendente.insert(linha.at(0).toInt());
    EXPECT_EQ(comLinhaPendente, falhos);

    int enviados = 0;
    for (const auto& linha : m_db.connection()
                                 .select(QStringLiteral("SELECT SEQUENCIAL_ROMANEIO, STATUS_MONITORAMENTO, ID_VIAGEM_TRAFEGUS "
                                                        "FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO >= 1000"),
                                         {})
                                 .rows) {
        const bool falhou = falhos.contains(linha.at(0).toInt());
        EXPECT_EQ(linha.at(1).toString(), falhou ? QString() : QStringLiteral("2")) << linha.at(0).toInt();
        EXPECT_EQ(linha.at(2).isNull(), falhou) << linha.at(0).toInt();
        enviados += falhou ? 0 : 1;
    }
    EXPECT_EQ(enviados, kQuantidade - falhos.size());
    EXPECT_EQ(m_trafegus.viagens().size(), kQuantidade - falhos.size());
}

} // namespace
