// The kit-mode manager's form wired to the routines of edoc_core: the issue-mode lists and the
// certificate warning of each opening, "Atualiza" against the simulated authority, the
// fiscal-document server's replies through the form's client (the server's stand-in), and the
// fuel-supply orders and retained ICMS-ST control of the form.
#include "edoc_core/certificado_manager.h"
#include "edoc_fixture.h"
#include "platform/db/field.h"
#include "standin/services/sefaz/sefaz_simulada.h"
#include "standin/services/servicos_standin.h"
#include "support/controles_janela.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

using edoc::TipoPagina;
using standin::sefaz::Componente;

namespace {

// A CT-e page whose working selection holds the ticked CT-e.
class PaginaCTeMarcada : public PaginaTeste
{
public:
    PaginaCTeMarcada(TF_eDoc_Nativo& g, const QString& sqlMarcados)
        : PaginaTeste(g, TipoPagina::Viagem, QStringLiteral("SELECT 0 SEL, 1 CODIGO_EMPRESA FROM DUAL")),
          m_marcados(new db::Query(this))
    {
        m_marcados->setSqlText(sqlMarcados);
    }
    db::Query* selecionar() override
    {
        m_marcados->close();
        m_marcados->open();
        return m_marcados;
    }

private:
    db::Query* m_marcados;
};

} // namespace

TEST_F(EdocTest, CadaAberturaMontaAListaDeModosDoSeuTipo)
{
    // Company 1 lies in PR: SVC-SP for the CT-e, SVC-RS for the NF-e.
    const QStringList cte{QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-SP"),
                          QStringLiteral("EPEC"), QStringLiteral("NFF")};
    const QStringList nfe{QStringLiteral("Normal"), QStringLiteral("SVC-RS"), QStringLiteral("EPEC")};
    const struct
    {
        TipoPagina tipo;
        QStringList lista;
        QString label22;
    } casos[] = {
        {TipoPagina::CTe, cte, QStringLiteral("Situação SVC-SP")},
        {TipoPagina::NFe, nfe, QStringLiteral("Situação SVC-RS")},
        {TipoPagina::Viagem, cte, QStringLiteral("Situação SVC-SP")},
        {TipoPagina::Romaneio, nfe, QStringLiteral("Situação SVC-RS")},
        {TipoPagina::OrdemCompra, nfe, QStringLiteral("Situação SVC-RS")},
    };
    TF_eDoc_Nativo& g = criaGerenciador();
    for (const auto& caso : casos) {
        QStringList lista;
        comFormularioAberto(caso.tipo, [&] { lista = itens(controle<QComboBox>(g, "comboModo")); });
        EXPECT_EQ(lista, caso.lista) << g.pagina(caso.tipo).nomeDocumento().toStdString();
        EXPECT_EQ(controle<QLabel>(g, "Label22")->text(), caso.label22);
        EXPECT_EQ(controle<QComboBox>(g, "comboModo")->currentIndex(), 0);
    }
    // Opening a page does not switch the component.
    EXPECT_EQ(g.spdCTe->ModoOperacao(), kit::ModoCTe::moNormal);

    // A company that does not allow FS-DA: the CT-e entry is marked once, however often the page
    // opens.
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1"));
    instalaPagina(TipoPagina::CTe);
    for (int vez = 0; vez < 2; ++vez)
        comFormularioAberto(TipoPagina::CTe, [] {});
    EXPECT_EQ(controle<QComboBox>(g, "comboModo")->itemText(1), QStringLiteral("FS-DA (Desabilitado)"));
    EXPECT_EQ(controle<QComboBox>(g, "comboModo")->itemData(1, Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, AtualizaPerguntaAoSimuladorEDevolveOModoDoComponente)
{
    sefaz.roteiro().status(Componente::CTe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("107"),
                           QStringLiteral("Serviço em Operação"));
    sefaz.roteiro().status(Componente::CTe, QStringLiteral("PR"), QStringLiteral("SVC-SP"), QStringLiteral("108"),
                           QStringLiteral("Serviço Paralisado Momentaneamente"));
    TF_eDoc_Nativo& g = criaGerenciador();
    // A page that asks nothing when it opens: the queries counted are those of "Atualiza".
    instalaPagina(TipoPagina::NFe);
    comFormularioAberto(TipoPagina::CTe, [&] {
        g.spdCTe->setModoOperacao(kit::ModoCTe::moEPEC);
        clica(g, "btnAtualizaStatus");
    });
    EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(), QStringLiteral("Serviço em operação"));
    EXPECT_EQ(controle<QLabel>(g, "lblScan")->text(), QStringLiteral("Serviço Paralisado Momentaneamente"));
    // The CT-e page's opening asks both services too.
    EXPECT_EQ(consultasStatus(), 4);
    EXPECT_EQ(g.spdCTe->ModoOperacao(), kit::ModoCTe::moEPEC);
    EXPECT_FALSE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    EXPECT_TRUE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
    // The log says the query is over and what it answered, not only the labels.
    EXPECT_EQ(linhasLog(),
              (QStringList{QStringLiteral("#000000|normal|Consultando Status do Serviço..."),
                           QStringLiteral("#008000|negrito|Situação SEFAZ: Serviço em operação"),
                           QStringLiteral("#000000|normal|Situação SVC-SP: Serviço Paralisado Momentaneamente"),
                           QStringLiteral("#000000|normal|Consulta concluída; \"Atualiza\" volta a ficar disponível "
                                          "em 3 minutos.")}));

    // The NF-e asks its contingency service only while the authority is down.
    disparaTimer(g, "TimerAtualizaStatus");
    sefaz.roteiro().status(Componente::NFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("108"),
                           QStringLiteral("Serviço Paralisado Momentaneamente"));
    sefaz.roteiro().status(Componente::NFe, QStringLiteral("PR"), QStringLiteral("SVC-RS"), QStringLiteral("107"),
                           QStringLiteral("Serviço em Operação"));
    comFormularioAberto(TipoPagina::NFe, [&] { clica(g, "btnAtualizaStatus"); });
    EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(), QStringLiteral("Serviço Paralisado Momentaneamente"));
    EXPECT_EQ(controle<QLabel>(g, "lblScan")->text(), QStringLiteral("Serviço em operação"));
    EXPECT_EQ(consultasStatus(), 6);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moNormal);

    // An authority out of reach is a label, never an error.
    disparaTimer(g, "TimerAtualizaStatus");
    standin::sefaz::Resultado semResposta;
    semResposta.tipo = standin::sefaz::Resultado::TempoEsgotado;
    semResposta.mensagem = QStringLiteral("Falha de conexão com a SEFAZ");
    sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("StatusServico"), QStringLiteral("*"), semResposta, 2);
    comFormularioAberto(TipoPagina::NFe, [&] { clica(g, "btnAtualizaStatus"); });
    EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(),
              QStringLiteral("Não foi possível verificar o status do serviço"));
    EXPECT_EQ(controle<QLabel>(g, "lblScan")->text(),
              QStringLiteral("Não foi possível verificar o status do serviço"));
    EXPECT_TRUE(linhasLog().contains(
        QStringLiteral("#ff0000|negrito|Situação SEFAZ: Não foi possível verificar o status do serviço")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, AberturaAvisaDoVencimentoDoCertificado)
{
    const QString quase = caminho(QStringLiteral("quase.pfx"));
    geraCertificado(quase, QDateTime::currentDateTimeUtc().addDays(20));
    TF_eDoc_Nativo& g = criaGerenciador();
    g.spdCTe->setCaminhoCertificado(quase);
    comFormularioAberto(TipoPagina::CTe, [] {});
    const QDate vencimento = g.spdCTe->GetVencimentoCertificado().toLocalTime().date();
    const qint64 dias = QDate::currentDate().daysTo(vencimento);
    EXPECT_EQ(controle<QLabel>(g, "lblInfoCertificado")->text(),
              QStringLiteral("Faltam %1 Dia(s) para vencer o Certificado Digital!").arg(dias));
    EXPECT_EQ(controle<QLabel>(g, "lblInfoDataCertificado")->text(),
              vencimento.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(controle<QLabel>(g, "lblInfoDataCertificado")->palette().color(QPalette::WindowText),
              QColor(Qt::red));

    // Each opening looks at its own kind: the NF-e's certificate is valid for a year.
    comFormularioAberto(TipoPagina::NFe, [] {});
    EXPECT_TRUE(controle<QLabel>(g, "lblInfoCertificado")->text().isEmpty());
    // The NFS-e's certificate lies with the fiscal-document server.
    comFormularioAberto(TipoPagina::NFSe, [] {});
    EXPECT_EQ(controle<QLabel>(g, "lblInfoCertificado")->text(),
              QStringLiteral("Data de Validade do Certificado não encontrada!"));

    const QString vencido = caminho(QStringLiteral("vencido.pfx"));
    geraCertificado(vencido, QDateTime::currentDateTimeUtc().addDays(-3));
    g.spdMDFe->setCaminhoCertificado(vencido);
    comFormularioAberto(TipoPagina::MDFe, [] {});
    EXPECT_EQ(controle<QLabel>(g, "lblInfoCertificado")->text(),
              QStringLiteral("O Certificado Digital expirou!"));

    // A certificate that cannot be read: the error box, and the manager opens all the same.
    g.spdMDFe->setCaminhoCertificado(caminho(QStringLiteral("ausente.pfx")));
    dialogs.answer(ui::Button::Ok);
    comFormularioAberto(TipoPagina::MDFe, [] {});
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("erro: Não foi possível localizar o certificado digital. Favor verifique o parâmetro "
                             "\"caminho do certificado\"!\nCertificado digital não encontrado: ausente.pfx"));
    EXPECT_EQ(modals.records().size(), 5u);
}

// The form with the fiscal-document server's stand-in on a free loopback port.
class EdocServidorTest : public EdocTest
{
protected:
    EdocServidorTest()
    {
        servicos.semearDemo();
        const standin::PortasServicos portas = servicos.iniciar();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :porta"), {{"porta", portas.managerEdoc}});
    }
    standin::ManagerEdocStandin& servidor() { return servicos.managerEdoc(); }

    standin::ServicosStandin servicos;
};

TEST_F(EdocServidorTest, RespostasDoServidorPeloClienteDoFormulario)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    g.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    EXPECT_EQ(g.clienteManager().ServerURL(), servidor().urlBase());

    // The server's CT-e mode; an error reply is split on the server's delimiter.
    QString modo;
    g.retornaModoCTe(modo);
    EXPECT_EQ(modo, QStringLiteral("NORMAL"));
    servidor().http().roteirizar({.caminho = QStringLiteral("/ManagerAPIWeb/cte/modo"),
                                  .resposta = standin::RespostaHttp::texto(
                                      QStringLiteral("EXCEPTION|EspdManLicencaException|Licença expirada"))});
    try {
        g.retornaModoCTe(modo);
        ADD_FAILURE() << "sem erro";
    } catch (const ErroManagerEdoc& e) {
        EXPECT_EQ(e.message(), QStringLiteral("EspdManLicencaException Licença expirada"));
    }
    EXPECT_TRUE(servidor().http().requisicoes().last().cabecalho("Cookie").startsWith(
        "ManagerAPIWeb=cnpj=47382915000172&grupo=demo&"));
}

TEST_F(EdocServidorTest, CertificadoVencidoNoServidorMostraOPainelDeFalha)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    g.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    standin::ConfigManager config;
    config.falhaStatus = QStringLiteral("Erro: certificado vencido em 10/01/2025 23:59:59 - renove o certificado A1");
    servidor().setConfig(QStringLiteral("nfce"), config);
    const QString status = g.clienteManager().get(QStringLiteral("/ManagerAPIWeb/nfce/status"));

    // An operation during which the panel shows leaves the buttons as the panel set them.
    PaginaTeste& pagina = instalaPagina(TipoPagina::NFe);
    bool vencido = false;
    pagina.aoEnviar = [&] { vencido = verificarCertificadoVencido(status, g); };
    comFormularioAberto(TipoPagina::NFe, [&] { clica(g, "btnEnvia"); });
    EXPECT_TRUE(vencido);
    EXPECT_TRUE(mostrado(controle<QFrame>(g, "pnlStatusComunicacaoManager")));
    EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxProgresso")));
    EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxEdoc")));
    EXPECT_EQ(controle<QPlainTextEdit>(g, "MemoMensagemFalhaComunicacao")->toPlainText(),
              QStringLiteral("\n\nAtenção! certificado vencido em 10/01/2025 23:59:59 "));
    EXPECT_EQ(controle<QPlainTextEdit>(g, "MemoMensagemFalhaComunicacao")->font().pointSize(), 12);
    EXPECT_TRUE(controle<QPlainTextEdit>(g, "MemoMensagemFalhaComunicacao")->font().bold());
    EXPECT_EQ(controle<QPlainTextEdit>(g, "MemoMensagemFalhaComunicacao")
                  ->document()
                  ->defaultTextOption()
                  .alignment(),
              Qt::AlignHCenter);
    for (QPushButton* b : {controle<QPushButton>(g, "btnEnvia"), controle<QPushButton>(g, "btnResolve"),
                           controle<QPushButton>(g, "btnCancela"), controle<QPushButton>(g, "btnImprime"),
                           controle<QPushButton>(g, "btnInutiliza")})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b :
         {controle<QPushButton>(g, "btnDocumentos"), controle<QPushButton>(g, "btnTermoCompromisso"),
          controle<QPushButton>(g, "btnComprovante")})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    clica(g, "btnEnvia");
    EXPECT_EQ(pagina.envios, 1);

    // A later reply without the phrase hides the panel and gives the buttons back.
    servidor().setConfig(QStringLiteral("nfce"), standin::ConfigManager());
    EXPECT_FALSE(
        verificarCertificadoVencido(g.clienteManager().get(QStringLiteral("/ManagerAPIWeb/nfce/status")), g));
    EXPECT_FALSE(mostrado(controle<QFrame>(g, "pnlStatusComunicacaoManager")));
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxProgresso")));
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxEdoc")));
    EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
    EXPECT_EQ(controle<QPlainTextEdit>(g, "MemoMensagemFalhaComunicacao")->font().pointSize(), 12);
}

TEST_F(EdocTest, OrdensDeAbastecimentoDosCTeMarcados)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // Nothing ticked: the warning.
    dialogs.answer(ui::Button::Ok);
    g.previewAbastecimentoViagem(false);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Não foi Encontrado Dados para a Impressão!")});

    // CT-e 305 belongs to trip 401, which has two open fuel-supply orders; with the CT-e page not on
    // display the trip page's ticks are the selection.
    g.definirPagina(TipoPagina::Viagem, new PaginaCTeMarcada(g, QStringLiteral("SELECT 305 ID_CTE FROM DUAL")));
    QList<bool> travados;
    modals.answer([&](QDialog&) {
        travados << controle<QPushButton>(g, "btnEnvia")->isEnabled()
                 << controle<QPushButton>(g, "b_SelecionarTodos")->isEnabled();
        return int(QDialog::Accepted);
    });
    g.previewAbastecimentoViagem(false);
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records().front().className, QStringLiteral("TF_Preview"));
    EXPECT_EQ(travados, (QList<bool>{false, false}));
    EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
    EXPECT_FALSE(g.operacaoEmAndamento());
}

TEST_F(EdocTest, ControleDoIcmsStDaNotaDoRomaneio)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, SEQUENCIAL_NOTA_SAIDA, UNIDADES_UTILIZADAS, "
                        "UNIDADES_DISPONIVEIS) VALUES (1, 70, 1001, 9602, 10, 20)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    g.definirPagina(TipoPagina::Romaneio,
                    new PaginaTeste(g, TipoPagina::Romaneio,
                                    QStringLiteral("SELECT 0 SEL, 9601 SEQUENCIAL_NOTA_SAIDA, 1 CODIGO_EMPRESA FROM DUAL "
                                                   "UNION ALL SELECT 0, 9602, 1 FROM DUAL")));
    db::DataSet* romaneio = g.pagina(TipoPagina::Romaneio).queryPrincipal();
    romaneio->open();
    g.Q_VerificaControle->open();
    EXPECT_TRUE(g.Q_VerificaControle->isEmpty());

    // The load list's current note.
    romaneio->next();
    g.Q_VerificaControle->close();
    g.Q_VerificaControle->open();
    EXPECT_EQ(g.Q_VerificaControle->recordCount(), 1);
}
