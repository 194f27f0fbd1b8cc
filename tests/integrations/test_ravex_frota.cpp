#include "ravex_fixture.h"

using integracoes::Acao;

namespace {

class RavexFrota : public RavexFixture
{
protected:
    std::unique_ptr<integracoes::MonitoramentoViagens> abrirComVeiculo(double veiculo)
    {
        auto m = abrirRavex();
        m->vCodigoVeiculoRoteirizacao = veiculo;
        return m;
    }
    QString idsDaFrota()
    {
        return valor(QStringLiteral("SELECT (SELECT ID_INTEGRACAO_RAVEX FROM MERVA_FRO.TIPO_FROTA WHERE "
                                    "CODIGO_TIPO = 3) || '|' || "
                                    "(SELECT ID_INTEGRACAO_RAVEX FROM MERVA_FRO.PROPRIETARIO WHERE "
                                    "CODIGO_PROPRIETARIO = 1) || '|' || "
                                    "(SELECT ID_INTEGRACAO_RAVEX FROM MERVA_FRO.EQUIPAMENTO WHERE "
                                    "CODIGO_EQUIPAMENTO = 704) FROM DUAL"))
            .toString();
    }
};

TEST_F(RavexFrota, EnviaCargaSendsTheTypeLooksTheCarrierUpAndSendsTheVehicle)
{
    auto m = abrirComVeiculo(704);
    m->executarAcao(Acao::EnviaCarga);
    EXPECT_EQ(chamadas(),
              (QStringList{"POST tiposveiculo", "GET transportadoras/47.382.915/0001-72", "POST veiculos"}));
    // The capacity keeps its comma in the type and takes a point in the vehicle.
    EXPECT_EQ(
        QString::fromUtf8(requisicoesDe(QStringLiteral("/tiposveiculo")).at(0).corpo),
        QStringLiteral(R"({"nome":"TRANSPORTES TESTE LTDA","peso":"27,5","cubagem":"14000","tara":"8300,5",)"
                       R"("descricao":"","ehCavalo":false})"));
    EXPECT_EQ(
        QString::fromUtf8(requisicoesDe(QStringLiteral("/veiculos")).at(0).corpo),
        QStringLiteral(
            R"({"transportadoraId":"","tipoVeiculoId":"5001","frota":"PAT-704","placa":"JKL4M56",)"
            R"("peso":"27.5","cubagem":"14000","tara":"8300.5","eixos":"3","spot":false,"estrangeiro":false})"));
    // A carrier the service does not know: a line, no row, and the vehicle goes.
    EXPECT_TRUE(m_log.contem(QStringLiteral("Transportadora não localizada"), integracoes::cor::destaque()));
    EXPECT_EQ(idsDaFrota(), QStringLiteral("5001||5002"));
    EXPECT_EQ(
        linhasDoLog(),
        (QStringList{
            QStringLiteral("Atualização Token INCLUSÃO|Integração Concluida|Authenticate"),
            QStringLiteral("Envio de Tipo Veículo Concluído INCLUSÃO|Integração Concluida|enviarTipoVeiculo"),
            QStringLiteral("5002 INCLUSÃO|Integração Concluida|enviarVeiculo")}));

    m_ravex.http().limparRequisicoes();
    m->executarAcao(Acao::EnviaCarga);
    EXPECT_EQ(chamadas(), QStringList{"GET transportadoras/47.382.915/0001-72"});
    EXPECT_TRUE(
        m_log.contem(QStringLiteral("Veículo já está integrado com Ravex"), integracoes::cor::destaque()));
}

TEST_F(RavexFrota, AKnownCarrierKeepsItsIdAndItsVehiclesAreTheCarriers)
{
    m_ravex.adicionarTransportadora(QStringLiteral("47.382.915/0001-72"), 12);
    auto m = abrirComVeiculo(704);
    m->executarAcao(Acao::EnviaCarga);
    EXPECT_EQ(chamadas(), (QStringList{"POST tiposveiculo", "GET transportadoras/47.382.915/0001-72"}));
    EXPECT_EQ(idsDaFrota(), QStringLiteral("5001|12|"));
    EXPECT_EQ(valor(QStringLiteral("SELECT IDENTIFICADOR || '|' || CHAVE FROM MERVA_MAT.INTEGRACAO_LOG WHERE "
                                   "ID_INTEGRACAO_RECURSO = 44"))
                  .toString(),
              QStringLiteral("12 INCLUSÃO|1"));
    EXPECT_FALSE(m_log.textos().contains(QStringLiteral("Transportadora não localizada")));
}

TEST_F(RavexFrota, TheVehicleUpdateNamesTheVehicleAndItsOwnType)
{
    auto m = abrirComVeiculo(710);
    m->executarAcao(Acao::EnviaCarga);
    // Wheel arrangement 05: two axles.
    EXPECT_TRUE(requisicoesDe(QStringLiteral("/veiculos")).at(0).corpo.contains(R"("eixos":"2")"));
    // Pressed again, the vehicle as it now stands is read.
    m->executarAcao(Acao::EnviaCarga);
    m->alterarVeiculoRavex(QStringLiteral("alterarVeiculo"), 4);
    const auto alteracao = requisicoesDe(QStringLiteral("/veiculos/5002"));
    ASSERT_EQ(alteracao.size(), 1);
    EXPECT_EQ(alteracao.at(0).metodo, "PUT");
    EXPECT_EQ(
        QString::fromUtf8(alteracao.at(0).corpo),
        QStringLiteral(
            R"({"tipoVeiculoId":"5001","frota":"","peso":"27,5","cubagem":"14000","tara":"7000","spot":true})"));
    EXPECT_TRUE(m_log.textos().endsWith(QStringLiteral("Veículo enviado com sucesso...")));
}

TEST_F(RavexFrota, WithoutAVehicleSelectedNothingIsSent)
{
    auto m = abrirComVeiculo(0);
    m->executarAcao(Acao::EnviaCarga);
    EXPECT_TRUE(
        m_log.contem(QStringLiteral("Nenhum veículo selecionado na roteirização."), edoc::cor::falha()));
    EXPECT_TRUE(chamadas().isEmpty());
}

} // namespace
