// Measures what the trip monitoring costs over the services it waits for: the document managers'
// pass over romaneios of a Trafegus company (one form per romaneio: vehicle, driver, assistant and
// carrier looked up, the trip inserted and activated, every call logged), against the Trafegus
// stand-in answering at once and answering each request 20 ms late. Reports the wall time of each
// pass, the requests made, the wait the stand-in injected (requests x 20 ms) and what the module
// adds per romaneio beyond it. One core, the stand-in's thread included.
#include "bench_support.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/monitoramento_viagem.h"
#include "integrations/monitoramento_viagem_modulo.h"
#include "integrations/romaneio_teste.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/monitoramento/trafegus.h"

#include <QApplication>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRomaneios = 100;
constexpr int kAtrasoMs = 20;

struct LogContado : IExibirLog
{
    int enviados = 0;
    int falhas = 0;
    void exibirLog(const QString& texto, const QColor&) override
    {
        enviados += texto == QStringLiteral("Envio da Integração Concluída!");
        falhas += texto.startsWith(QStringLiteral("Erro: ")) || texto.startsWith(QStringLiteral("Falha ao enviar"));
    }
};

struct Passagem
{
    double segundos;
    qsizetype requisicoes;
    LogContado log;
};

// The pass over the romaneios from `primeiro` on, as key list 14 names them.
Passagem passar(db::Connection& conexao, standin::TrafegusStandin& trafegus, int primeiro)
{
    conexao.execute(QStringLiteral("DELETE FROM MERVA.CLAUSULA_IN"), {});
    for (int n = primeiro; n < primeiro + kRomaneios; ++n)
        conexao.execute(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, %1)").arg(n), {});
    trafegus.http().limparRequisicoes();
    Passagem p{};
    const auto inicio = std::chrono::steady_clock::now();
    integrarMonitoramentoViagem(&integracoes::monitoramentoViagemDoModulo(), 1, p.log);
    p.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    p.requisicoes = trafegus.http().requisicoes().size();
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MDFE_TRAFEGUS_APLICACAO", "101");
    QApplication app(argc, argv);
    bench::pinToOneCore();

    standin::TrafegusStandin trafegus;
    trafegus.iniciar();
    trafegus.semearDemo();

    erp::registerRoutines();
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("bench")), QStringLiteral(":memory:"));
    db::Database banco(QStringLiteral("Data_Base"));
    banco.attachHandle(sql.name());
    db::Connection& conexao = banco.connection();
    erp::createSchema(conexao);
    erp::loadDemoData(conexao);
    conexao.execute(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET URL = '%1' WHERE ID_INTEGRACAO_API = 1")
                        .arg(trafegus.urlBase()),
                    {});
    conexao.startTransaction();
    for (int n = 10000; n < 10000 + 2 * kRomaneios; ++n)
        for (const QString& comando : romaneioMonitorado(n, 1, QStringLiteral("JKL4M56")))
            conexao.execute(comando, {});
    conexao.commit();

    const Passagem imediata = passar(conexao, trafegus, 10000);
    trafegus.http().roteirizar({.atrasoMs = kAtrasoMs, .fixo = true});
    const Passagem atrasada = passar(conexao, trafegus, 10000 + kRomaneios);

    const double injetado = double(atrasada.requisicoes) * kAtrasoMs / 1000.0;
    std::printf("trip-monitoring pass over %d Trafegus romaneios (one form each)\n", kRomaneios);
    std::printf("  replies at once:    %7.2f s, %lld requests, %d sent, %d failed\n", imediata.segundos,
                static_cast<long long>(imediata.requisicoes), imediata.log.enviados, imediata.log.falhas);
    std::printf("  replies %d ms late: %7.2f s, %lld requests, %d sent, %d failed\n", kAtrasoMs, atrasada.segundos,
                static_cast<long long>(atrasada.requisicoes), atrasada.log.enviados, atrasada.log.falhas);
    std::printf("  injected wait:      %7.2f s (requests x %d ms)\n", injetado, kAtrasoMs);
    std::printf("  beyond the wait:    %7.2f s, %.1f ms per romaneio (at once: %.1f ms per romaneio)\n",
                atrasada.segundos - injetado, 1000.0 * (atrasada.segundos - injetado) / kRomaneios,
                1000.0 * imediata.segundos / kRomaneios);
    return imediata.log.enviados == kRomaneios && atrasada.log.enviados == kRomaneios ? 0 : 1;
}
