#include "monitoramento_fixture.h"

#include "edoc_core/monitoramento_viagem.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/log_gerenciador_servidor.h"
#include "integrations/monitoramento_viagem_modulo.h"
#include "platform/ui/scripted_ui.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>

using standin::RespostaHttp;

namespace {

// The form and the document managers' service read their settings as an installation does.
class Formulario : public MonitoramentoFixture
{
protected:
    Formulario()
    {
        qputenv("MDFE_TRAFEGUS_APLICACAO", "101");
        qputenv("MDFE_SMP_ENDERECO", m_smp.urlServico().toUtf8());
    }
    ~Formulario() override
    {
        qunsetenv("MDFE_TRAFEGUS_APLICACAO");
        qunsetenv("MDFE_SMP_ENDERECO");
    }
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> form(int empresa, double romaneio)
    {
        auto f = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        f->monitoramento()->vCodigoEmpresa = empresa;
        f->monitoramento()->vSequencialRomaneio = romaneio;
        f->FormShow();
        return f;
    }
};

TEST_F(Formulario, ShowsTheRomaneioAndOnlyTheOperationsOfItsButtons)
{
    auto f = form(1, 601);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Integração Monioramento de Viagem - Trafegus"));
    EXPECT_EQ(f->lblRomaneio->text(), QStringLiteral("601"));
    EXPECT_EQ(f->lblPlaca->text(), QStringLiteral("JKL4M56"));
    EXPECT_EQ(f->lblCodigoTransportador->text(), QStringLiteral("21"));
    EXPECT_EQ(f->lblNomeTransportador->text(), QStringLiteral("MARCOS ANTÔNIO RIBEIRO"));
    for (const char* visivel : {"btn_Envia", "btnCorrige", "btnCancela"})
        EXPECT_FALSE(f->findChild<QPushButton*>(QLatin1String(visivel))->isHidden()) << visivel;
    for (const char* oculto : {"btnEnviaCarga", "btnProcessaRetorno", "btnCancelaRota", "btnEnviaPedidos", "btnApisulEnvia",
                               "btnApisulCancela", "btnApisulBusca"})
        EXPECT_TRUE(f->findChild<QPushButton*>(QLatin1String(oculto))->isHidden()) << oculto;
    // Pathfind shows the driver's employee code.
    EXPECT_EQ(form(3, 603)->lblCodigoTransportador->text(), QStringLiteral("102"));
    // From the route-planning screen, the Ravex operations show too.
    auto ravex = form(4, 604);
    ravex->exibirOperacoesRoteirizacao();
    for (const char* visivel : {"btnEnviaCarga", "btnProcessaRetorno", "btnCancelaRota", "btnEnviaPedidos"})
        EXPECT_FALSE(ravex->findChild<QPushButton*>(QLatin1String(visivel))->isHidden()) << visivel;
    EXPECT_TRUE(ravex->btnApisulEnvia->isHidden());
}

TEST_F(Formulario, CancelaAsksFirstAndTheButtonsComeBackAfterAnOperation)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2', ID_VIAGEM_TRAFEGUS = '77' "
                        "WHERE SEQUENCIAL_ROMANEIO = 601"));
    m_trafegus.http().roteirizar({.metodo = "PUT", .resposta = RespostaHttp::binario("{}", "application/json", 201)});
    ui::ScriptedDialogs dialogos;
    auto f = form(1, 601);
    dialogos.answer(ui::Button::No);
    QTest::mouseClick(f->btnCancela, Qt::LeftButton);
    EXPECT_TRUE(m_trafegus.http().requisicoes().isEmpty());

    dialogos.answer(ui::Button::Yes);
    QTest::mouseClick(f->btnCancela, Qt::LeftButton);
    ASSERT_EQ(dialogos.records().size(), 2u);
    EXPECT_EQ(dialogos.records()[1].text, QStringLiteral("Atenção! Confirma o cancelamento?!"));
    EXPECT_EQ(m_trafegus.http().requisicoes().size(), 1);
    EXPECT_TRUE(f->gbOperacoes->isEnabled());
    EXPECT_TRUE(f->memoRetorno->toPlainText().endsWith(QLatin1String("Viagem Cancelada com sucesso!")));
}

TEST_F(Formulario, TheManagersPassSendsEachRomaneioThroughAFormOfItsOwn)
{
    // Romaneio 605 of company 1: its trip is refused.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, PLACA_VEICULO, CODIGO_VEICULO, "
                        "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA) VALUES (605, 1, 'JKL4M56', 704, 102, 500)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO) "
                        "VALUES (605001, 1, 531, 605)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, "
                        "SITUACAO) VALUES (605001, 605, 605001, 'I')"));
    for (const int r : {601, 605})
        exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, %1)").arg(r));
    // The first trip goes through as the service answers it; the second is refused.
    m_trafegus.http().roteirizar({.metodo = "POST", .caminho = QStringLiteral("/api/viagem")});
    m_trafegus.http().roteirizar({.metodo = "POST",
                                  .caminho = QStringLiteral("/api/viagem"),
                                  .resposta = RespostaHttp::binario("{\"mensagem\":[\"Sem rota\"]}", "application/json")});

    struct : IExibirLog
    {
        QStringList linhas;
        void exibirLog(const QString& texto, const QColor&) override { linhas << texto; }
    } gerenciador;
    integrarMonitoramentoViagem(&integracoes::monitoramentoViagemDoModulo(), 1, gerenciador);

    ASSERT_EQ(gerenciador.linhas.filter(QStringLiteral("Envio da Integração Concluída!")).size(), 1) << gerenciador.linhas.join(QLatin1Char(10)).toStdString();
    const QStringList erros = gerenciador.linhas.filter(QRegularExpression(QStringLiteral("^Erro: ")));
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].endsWith(QLatin1String("[\"Sem rota\"]"))) << erros[0].toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 601")).toString(),
              QStringLiteral("2"));
    EXPECT_TRUE(valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 605")).isNull());
    // Each form is gone once its romaneio is done.
    EXPECT_TRUE(F_IntegracaoMonitoramentoViagens.isNull());
}

TEST_F(Formulario, WhileTheServerModeManagerShowsItsLogTheLinesGoThere)
{
    LogGravado gerenciador;
    integracoes::registrarLogGerenciadorServidor([&gerenciador] { return &gerenciador; });
    auto f = form(2, 602);
    f->btn_EnviaClick();
    integracoes::registrarLogGerenciadorServidor({});
    EXPECT_TRUE(f->memoRetorno->toPlainText().isEmpty());
    EXPECT_TRUE(f->monitoramento()->textoMemo().isEmpty());
    EXPECT_TRUE(gerenciador.contem(QStringLiteral("SMP Inserido"), edoc::cor::sucesso()));
    EXPECT_TRUE(f->monitoramento()->vViagemFaturada);
}

} // namespace
