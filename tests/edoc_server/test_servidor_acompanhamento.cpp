// The romaneios' trip and traceability follow-ups through recording logistics services.
#include "edoc_core/acompanhamento_romaneios.h"
#include "edoc_core/integracao_monitoramento.h"
#include "edoc_core/integracao_safe_trace.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

namespace {

struct LogGravado : IExibirLog
{
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas << cor.name() + QLatin1Char('|') + texto; }
};

struct MonitoramentoGravado : IIntegracaoMonitoramento
{
    QList<double> enviados;
    QList<QPair<int, QString>> cancelados;
    void EnviarViagemMonitoramento(QString&, QString&, int& codigo, double, double romaneio, bool, QString& mensagem) override
    {
        enviados << romaneio;
        codigo = 77;
        mensagem = QStringLiteral("77 - Viagem recebida");
    }
    void CancelarViagemMonitoramento(int idViagem, const QString& identificador, const QString&, double, QString&,
                                     int& codigo, bool, QString& mensagem) override
    {
        cancelados << qMakePair(idViagem, identificador);
        codigo = 1;
        mensagem = QStringLiteral("1 - Cancelada");
    }
};

struct SafeTraceGravado : IIntegracaoSafeTrace
{
    QList<double> enviados;
    void EnviarSafeTrace(QString&, bool, double, double romaneio) override
    {
        enviados << romaneio;
        if (romaneio == 9101)
            throw platform::Error(QStringLiteral("recusado"));
    }
};

} // namespace

class AcompanhamentoTest : public ServidorTest
{
protected:
    // Romaneios of a monitored carrier: 9101 pending with its notes invoiced, 9102 with a note
    // still in G, 9103 accepted by the monitoring system (protocol 555) with its notes cancelled.
    AcompanhamentoTest()
    {
        const QVariant transportadora = valor(QStringLiteral(
            "SELECT E.CODIGO_ENTIDADE FROM MERVA_VEN.TRANSPORTADORA T JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = "
            "T.ID_ENTIDADE ORDER BY T.ID_ENTIDADE"));
        exec(QStringLiteral("UPDATE MERVA_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1"));
        const QVariant cliente = valor(QStringLiteral("SELECT MIN(CODIGO_CLIENTE) FROM MERVA_FIN.CLIENTE"));
        exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET ATIVO_SAFE_TRACE = 1 WHERE CODIGO_CLIENTE = :C"), {{"C", cliente}});
        struct Romaneio
        {
            int numero;
            const char* status;
            QList<const char*> notas;
        };
        const QList<Romaneio> romaneios{{9101, "P", {"I", "I"}}, {9102, "P", {"I", "G"}}, {9103, "A", {"C"}},
                                        {9104, "P", {"I"}}};
        int nota = 9200;
        for (const Romaneio& r : romaneios) {
            exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, SEQUENCIAL_TRANSPORTADORA, "
                                "STATUS_MONITORAMENTO, PROTOCOLO_ENVIO_MONI) VALUES (:R, :T, :S, 555)"),
                 {{"R", r.numero}, {"T", transportadora}, {"S", QString::fromLatin1(r.status)}});
            for (const char* situacao : r.notas) {
                ++nota;
                exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                    "ID_NOTA_FISCAL, SITUACAO, CODIGO_CLIENTE) VALUES (:N, :R, :N, :S, :C)"),
                     {{"N", nota}, {"R", r.numero}, {"S", QString::fromLatin1(situacao)}, {"C", cliente}});
                InsereClausulaIn(1, nota);
            }
        }
    }
    ~AcompanhamentoTest() override { LimpaClausulaIn(1); }
};

TEST_F(AcompanhamentoTest, SoRomaneiosSemNotaPendenteSaoEnviadosOuCancelados)
{
    MonitoramentoGravado servico;
    LogGravado log;
    enviarXmlMonitoramentoViagem(&servico, 2, log);
    EXPECT_EQ(servico.enviados, (QList<double>{9101, 9104}));
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("#008000|77 - Viagem recebida")));

    cancelarIntegracaoMonitoramento(&servico, 2, log);
    EXPECT_EQ(servico.cancelados, (QList<QPair<int, QString>>{{555, QStringLiteral("9103")}}));

    // Until the logistics subsystem gives its service, each romaneio is logged as not sent.
    LogGravado semServico;
    enviarXmlMonitoramentoViagem(nullptr, 2, semServico);
    EXPECT_EQ(semServico.linhas.filter(QStringLiteral("#ff0000|Falha ao enviar o XML da Viagem Monitoramento do "
                                                      "Romaneio: ")).size(),
              2)
        << semServico.linhas.join(QLatin1Char('\n')).toStdString();
}

// A company monitored another way (Trafegus...): the layout-R service answers no code and no
// message; the log says nothing went, never an empty error.
TEST_F(AcompanhamentoTest, EmpresaSemLayoutRNaoGanhaErroVazio)
{
    struct SemLayoutR : IIntegracaoMonitoramento
    {
        void EnviarViagemMonitoramento(QString&, QString&, int& codigo, double, double, bool, QString& mensagem) override
        {
            codigo = -1;
            mensagem.clear();
        }
        void CancelarViagemMonitoramento(int, const QString&, const QString&, double, QString&, int& codigo, bool,
                                         QString& mensagem) override
        {
            codigo = -1;
            mensagem.clear();
        }
    } servico;
    LogGravado log;
    enviarXmlMonitoramentoViagem(&servico, 2, log);
    cancelarIntegracaoMonitoramento(&servico, 2, log);
    EXPECT_TRUE(log.linhas.filter(QStringLiteral("Erro")).isEmpty()) << log.linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#000000|") + IIntegracaoMonitoramento::textoSemLayoutR()).size(), 3)
        << log.linhas.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AcompanhamentoTest, RastreabilidadeQueFalhaNadaRegistraEOProximoSegue)
{
    SafeTraceGravado servico;
    LogGravado log;
    enviarXmlSafeTrace(&servico, 2, log);
    EXPECT_EQ(servico.enviados, (QList<double>{9101, 9102, 9104}));
    EXPECT_EQ(log.linhas, (QStringList{QStringLiteral("#000000| "),
                                       QStringLiteral("#000000|Iniciando o envio do XML da Safe Trace... Romaneio: 9101"),
                                       QStringLiteral("#000000| "),
                                       QStringLiteral("#000000|Iniciando o envio do XML da Safe Trace... Romaneio: 9102"),
                                       QStringLiteral("#008000|Envio do XML Concluído!"),
                                       QStringLiteral("#000000| "),
                                       QStringLiteral("#000000|Iniciando o envio do XML da Safe Trace... Romaneio: 9104"),
                                       QStringLiteral("#008000|Envio do XML Concluído!")}));
}

TEST_F(ServidorTest, OBotaoMonitoramentoApareceSoParaQuemMonitoraAsViagens)
{
    for (const bool monitora : {false, true}) {
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = :U, LAYOUT_INTEGRACAO = 'R' "
                            "WHERE CODIGO_EMPRESA = 2"),
             {{"U", monitora ? 1 : 0}});
        bool visivel = !monitora;
        modals.answer([&](QDialog&) {
            visivel = controle<QPushButton>(gerenciador(), "BtnMonitoramento")->isVisible();
            if (visivel) {
                dialogs.answer(ui::Button::No);
                clica(gerenciador(), "BtnMonitoramento");
            }
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarNFe(821);
        EXPECT_EQ(visivel, monitora);
    }
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("confirmação: Confirma o envio do XML Viagem para Monitoramento?")});

    // The trip page ticks CT-e, not notes: no button there.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 2600);
    bool naViagem = true;
    modals.answer([&](QDialog&) {
        naViagem = controle<QPushButton>(gerenciador(), "BtnMonitoramento")->isVisible();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarViagem();
    EXPECT_FALSE(naViagem);
}
