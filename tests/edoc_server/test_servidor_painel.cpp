// The server-mode manager's frame over the fiscal-document server's stand-in: its login, its
// refusals without the server, the status and the certificate's expiry as the server reports them.
#include "edoc_core/status_servidor.h"
#include "platform/ui/guarded.h"
#include "servidor_fixture.h"
#include "support/botoes_sem_tratador.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

TEST_F(ServidorTest, OLoginDoServidorLevaOCnpjEOsParametrosDaEmpresa)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_GRUPO = 'G1', "
                        "EDOC_USUARIO = 'adm', EDOC_SENHA = 's3' WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET CGC = '12.345.678/0001-90' WHERE CODIGO_EMPRESA = 2"));
    servidor().adicionarConta({QStringLiteral("12345678000190"), QStringLiteral("G1"), QStringLiteral("adm"),
                               QStringLiteral("s3")});
    servidor().adicionarConta({kCnpj, QStringLiteral("G1"), QStringLiteral("adm"), QStringLiteral("s3")});
    abreMDFe({kManifesto}, [&] {
        // The MDF-e page logs in as the manifests' emitter.
        EXPECT_EQ(pedidos(QStringLiteral("mdfe/modo")).last().cabecalho("Cookie"),
                  QByteArray("ManagerAPIWeb=cnpj=47382915000253&grupo=G1&usuario=adm&senha=s3;"));
        // The other pages with the company's own CNPJ.
        gerenciador().configurarConexaoManager(QVariant());
        gerenciador().carregarModoAtual();
        EXPECT_EQ("Cookie: " + pedidos(QStringLiteral("mdfe/modo")).last().cabecalho("Cookie"),
                  QByteArray("Cookie: ManagerAPIWeb=cnpj=12345678000190&grupo=G1&usuario=adm&senha=s3;"));
        EXPECT_FALSE(gerenciador().FSemControle);
    });
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, SemAPortaOGerenciadorAbreDepoisDeDizerOQueFalta)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = NULL WHERE CODIGO_EMPRESA = 2"));
    // The missing port, then the certificate that cannot be asked for.
    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::Ok);
    bool aberto = false;
    abreMDFe({kManifesto}, [&] { aberto = true; });
    EXPECT_TRUE(aberto);
    ASSERT_FALSE(mensagens().isEmpty());
    EXPECT_EQ(mensagens().first(), QStringLiteral("erro: Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue "
                                                  "abaixo o erro retornado.\rAtenção! Porta não configurada!"));
    EXPECT_TRUE(servidor().http().requisicoes().isEmpty());
}

TEST_F(ServidorTest, ComOServidorForaEnviaResolveECancelaSaoRecusados)
{
    servidor().parar();
    dialogs.answer(ui::Button::Ok); // the certificate's expiry could not be asked for
    abreMDFe({kManifesto}, [&] {
        TF_eDoc& g = gerenciador();
        EXPECT_TRUE(g.FSemControle);
        EXPECT_FALSE(controle<QFrame>(g, "pnlStatusComunicacaoManager")->isHidden());
        // The failure panel locks the three operations: pressing them sends nothing.
        for (const char* nome : {"btnEnvia", "btnResolve", "btnCancela"}) {
            EXPECT_FALSE(controle<QAbstractButton>(g, nome)->isEnabled()) << nome;
            clica(g, nome);
        }
    });
    EXPECT_EQ(mensagens().size(), 1);
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("D"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, OStatusDoServidorEnchePainelDaNFeEDoMDFe)
{
    for (const char* tipo : {"nfe", "mdfe"}) {
        standin::ConfigManager c = servidor().config(QLatin1String(tipo));
        c.situacaoScan = QStringLiteral("Inativo|");
        servidor().setConfig(QLatin1String(tipo), c);
    }
    abreMDFe({kManifesto}, [&] {
        TF_eDoc& g = gerenciador();
        const auto rotulo = [&g](const char* nome) { return g.findChild<QLabel*>(QLatin1String(nome))->text(); };
        auto* atualiza = g.findChild<QAbstractButton*>(QStringLiteral("btnAtualizaStatus"));
        ASSERT_NE(atualiza, nullptr);
        // The opening itself asks the server: environment, status and the certificate's validity
        // are on the header before any send.
        EXPECT_EQ(rotulo("lblAmbiente"), QStringLiteral("Homologação"));
        EXPECT_EQ(rotulo("lblSefaz"), QStringLiteral("Serviço em Operação"));
        EXPECT_TRUE(rotulo("lblInfoCertificado").isEmpty()) << rotulo("lblInfoCertificado").toStdString();
        EXPECT_EQ(rotulo("lblInfoDataCertificado"),
                  servidor().config(QStringLiteral("mdfe")).vencimentoCertificado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        EXPECT_FALSE(atualiza->isEnabled());
        EXPECT_TRUE(linhasLog().isEmpty()) << linhasLog().join(QLatin1Char('\n')).toStdString();

        disparaTimer(g, "TimerAtualizaStatus");
        g.atualizarStatusNFe();
        // The server's words without accents are shown as Portuguese is written.
        EXPECT_EQ(rotulo("lblScan"), QStringLiteral("Inativo"));
        EXPECT_EQ(rotulo("lblSefaz"), QStringLiteral("107 Serviço em Operação"));
        EXPECT_FALSE(atualiza->isEnabled());
        disparaTimer(g, "TimerAtualizaStatus");
        atualiza->click();
        EXPECT_EQ(rotulo("lblSefaz"), QStringLiteral("Serviço em Operação"));
        EXPECT_EQ(g.findChild<QComboBox*>(QStringLiteral("comboModo"))->currentIndex(), 0);
    });
    EXPECT_EQ(pedidos(QStringLiteral("nfe/status")).size(), 1);
    EXPECT_EQ(pedidos(QStringLiteral("mdfe/status")).size(), 2);
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST(StatusServidor, LeituraDoMDFe)
{
    struct Caso
    {
        const char* resposta;
        const char* ambiente;
        const char* modo;
        const char* sefaz;
    };
    const Caso casos[] = {
        {"AMBIENTE=Homologacao|\r\nMODOATUAL=Normal|\r\nSCAN=Inativo|\r\nNORMAL=107|Servico em Operacao\r\n"
         "[Estatística]\r\nTempo medio=1",
         "Homologacao", "Normal", "Servico em Operacao"},
        {"AMBIENTE=Producao|\r\nMODOATUAL=CONTINGENCIA|\r\nSCAN=Inativo|\r\nNORMAL=108|Servico Paralisado\r\n"
         "[Estatística]",
         "Producao", "CONTINGENCIA", "Servico Paralisado"},
        // Without the statistics section the authority's text is not read.
        {"AMBIENTE=Producao|\r\nMODOATUAL=Normal|\r\nNORMAL=107|Servico em Operacao", "Producao", "Normal", ""},
    };
    for (const Caso& caso : casos) {
        const StatusServidor s = lerStatusMDFe(QString::fromUtf8(caso.resposta));
        EXPECT_EQ(s.ambiente, QString::fromUtf8(caso.ambiente));
        EXPECT_EQ(s.modo, QString::fromUtf8(caso.modo));
        EXPECT_EQ(s.situacaoSefaz, QString::fromUtf8(caso.sefaz));
    }
}

TEST_F(ServidorTest, OVencimentoDoCertificadoAvisaDentroDaJanela)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = 50 WHERE CODIGO_EMPRESA = 2"));
    for (const int dias : {49, 50}) {
        standin::ConfigManager c = servidor().config(QStringLiteral("mdfe"));
        c.vencimentoCertificado = QDateTime::currentDateTime().addDays(dias);
        servidor().setConfig(QStringLiteral("mdfe"), c);
        abreMDFe({kManifesto}, [&] {
            EXPECT_EQ(controle<QLabel>(gerenciador(), "lblInfoCertificado")->text(),
                      dias == 49 ? QStringLiteral("Faltam 49 Dia(s) para vencer o Certificado Digital!")
                                 : QString())
                << dias;
            EXPECT_EQ(controle<QLabel>(gerenciador(), "lblInfoDataCertificado")->text(),
                      c.vencimentoCertificado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        });
    }
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, AContingenciaEscolhidaNoMDFeMudaOModoDoServidorEPedeOMotivo)
{
    const auto escolheContingencia = [&] {
        TF_eDoc& g = gerenciador();
        ASSERT_EQ(controle<QComboBox>(g, "comboModo")->count(), 2);
        auto* modo = controle<QComboBox>(g, "comboModo");
        modo->setCurrentIndex(1);
        Q_EMIT modo->activated(1);
    };
    // Company 2 does not allow the contingency: refused, nothing asked of the server.
    dialogs.answer(ui::Button::Ok);
    abreMDFe({kManifesto}, escolheContingencia);
    EXPECT_EQ(servidor().config(QStringLiteral("mdfe")).modo, QStringLiteral("Normal"));

    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 1 WHERE CODIGO_EMPRESA = 2"));
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    abreMDFe({kManifesto}, [&] {
        escolheContingencia();
        EXPECT_FALSE(controle<QGroupBox>(gerenciador(), "GroupBoxMotivoContingencia")->isHidden());
    });
    EXPECT_EQ(servidor().config(QStringLiteral("mdfe")).modo, QStringLiteral("CONTINGENCIA"));
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("aviso: O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."),
                           QStringLiteral("confirmação: Deseja realmente mudar o Modo de Transmissão?"),
                           QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência \rInforme "
                                          "o Motivo da Contingência.")}));
}

// Every button a page of the manager shows does something when pressed.
TEST_F(ServidorTest, TodoBotaoDasPaginasTemTratador)
{
    abreMDFe({kManifesto}, [&] { EXPECT_EQ(botoesSemTratador(gerenciador()), QStringList()); });
}
