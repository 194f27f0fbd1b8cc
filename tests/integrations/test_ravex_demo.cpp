#include "edoc_core/exibir_log.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"
#include "standin/services/monitoramento/ravex.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// The demo's road for company 4 against the demo's Ravex stand-in: its romaneio 604 sent as a
// billed trip, its truck and free orders sent, and the route the service planned for them
// imported as a new romaneio.
TEST(RavexDemonstracao, TheDemosRomaneioOrdersAndRouteGoTheWholeRoad)
{
    TestDatabase banco;
    erp::loadDemoData(banco.connection());
    standin::RavexStandin ravex;
    ravex.iniciar();
    ravex.semearDemo();
    banco.exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET URL = '%1' WHERE ID_INTEGRACAO_API = 4")
                   .arg(ravex.urlBase()));
    // The host's route-planning screen: the romaneio's truck and the company's free orders.
    banco.exec(QStringLiteral(
        "INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, SEQUENCIAL_PEDIDO FROM MERVA_VEN.PEDIDO "
        "WHERE CODIGO_EMPRESA = 4 AND SEQUENCIAL_ROMANEIO IS NULL"));

    struct : IExibirLog
    {
        QList<QPair<QString, QColor>> linhas;
        void exibirLog(const QString& texto, const QColor& cor) override { linhas.append({texto, cor}); }
    } log;
    integracoes::MonitoramentoViagens m(&log);
    m.configuracao.tempoLimiteMs = 5000;
    m.vCodigoEmpresa = 4;
    m.vSequencialRomaneio = 604;
    m.vCodigoVeiculoRoteirizacao = 704;
    m.FormShow();
    const auto acao = [&](integracoes::Acao a) {
        log.linhas.clear();
        m.executarAcao(a);
        EXPECT_FALSE(m.vErro);
        return log.linhas;
    };
    const auto envia = acao(integracoes::Acao::Envia);
    EXPECT_EQ(envia.last(), qMakePair(QStringLiteral("Notas Fiscal Concluída"), edoc::cor::sucesso()));
    EXPECT_EQ(ravex.conteudoViagem(QStringLiteral("604")).itens, 2);
    acao(integracoes::Acao::EnviaCarga);
    acao(integracoes::Acao::EnviaPedido);
    const auto retorno = acao(integracoes::Acao::ProcessaRetorno);
    EXPECT_TRUE(retorno.last().first.startsWith(QStringLiteral("Roteirização id: ")))
        << retorno.last().first.toStdString();

    const db::RowSet novos = banco.connection().select(
        QStringLiteral(
            "SELECT R.SEQUENCIAL_ROMANEIO, R.CODIGO_VEICULO, P.SEQUENCIAL_PEDIDO FROM MERVA_VEN.ROMANEIO R "
            "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
            "WHERE R.ID_INTEGRACAO_RAVEX IS NOT NULL ORDER BY P.SEQUENCIAL_PEDIDO"),
        {});
    ASSERT_EQ(novos.rows.size(), 2u);
    EXPECT_EQ(novos.rows.at(0).at(0).toInt(), 1001);
    EXPECT_EQ(novos.rows.at(0).at(1).toInt(), 704);
    EXPECT_EQ(novos.rows.at(0).at(2).toInt(), 8643);
    EXPECT_EQ(novos.rows.at(1).at(2).toInt(), 8644);
}

} // namespace
