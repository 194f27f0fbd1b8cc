#include "edoc_frame/edoc_modo_combo.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/modos_emissao.h"
#include "frame/U_MERVA.h"
#include "kit_falso.h"
#include "manager_fixture.h"
#include "painel_gravado.h"

#include <QComboBox>

namespace {

using kit::ModoCTe;
using kit::ModoMDFe;
using kit::ModoNFe;

// A status reply is a code and a text separated by a bar. For 107 the label shows the program's
// own wording, "Serviço em operação"; for 108 and 109 it shows the text after the bar.
const QString kEmOperacao = QStringLiteral("107|Servico em Operacao");
// The label expected when a fake has no scripted status for the mode it is asked in, which stands
// for a failed query.
const QString kFalha = QStringLiteral("Não foi possível verificar o status do serviço");

// The visible texts in list order. Comparing the whole list also catches an entry that is missing,
// repeated or out of place.
QStringList itens(const QComboBox& combo)
{
    QStringList lista;
    for (int i = 0; i < combo.count(); ++i)
        lista << combo.itemText(i);
    return lista;
}

// The wrapper is built from the widget, and members are constructed in declaration order, so
// comboModo must stay above combo. The tests fill the list through the wrapper and read it back
// through the widget.
class ModosTest : public ManagerTest
{
protected:
    QComboBox comboModo;
    ComboModoQt combo{comboModo};
    PainelGravado painel;
};

// The third entry follows the state: SP gets SVC-SP, RS gets SVC-RS, and EX gets none, so EPEC
// moves up to its place. A forbidden FS-DA stays in the list with a suffix instead of being
// removed, which keeps the later positions unchanged.
TEST_F(ModosTest, TheCTeListDependsOnTheStateAndAForbiddenFsdaIsMarkedOnce)
{
    const struct
    {
        QString uf;
        bool permiteFsda;
        QStringList lista;
        QString servicoContingencia;
    } casos[] = {
        {QStringLiteral("SP"), true,
         {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-SP"), QStringLiteral("EPEC"),
          QStringLiteral("NFF")},
         QStringLiteral("Situação SVC-SP")},
        {QStringLiteral("RS"), true,
         {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("EPEC"),
          QStringLiteral("NFF")},
         QStringLiteral("Situação SVC-RS")},
        {QStringLiteral("RS"), false,
         {QStringLiteral("Normal"), QStringLiteral("FS-DA (Desabilitado)"), QStringLiteral("SVC-RS"),
          QStringLiteral("EPEC"), QStringLiteral("NFF")},
         QStringLiteral("Situação SVC-RS")},
        {QStringLiteral("EX"), true,
         {QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("EPEC"), QStringLiteral("NFF")}, QString()},
    };
    for (const auto& caso : casos) {
        // Cleared for each case because the last one, EX, expects an empty text and would
        // otherwise be compared with the caption left by RS.
        painel.servicoContingencia.clear();
        // Built twice, as every opening of a page does.
        carregarModosEmissaoCTe(combo, painel, caso.uf, caso.permiteFsda);
        // The second build must replace the first. If it appended, the list would double; if it
        // marked the old text again, the suffix would appear twice.
        carregarModosEmissaoCTe(combo, painel, caso.uf, caso.permiteFsda);
        EXPECT_EQ(itens(comboModo), caso.lista) << caso.uf.toStdString();
        EXPECT_EQ(painel.servicoContingencia, caso.servicoContingencia);
        // FS-DA is at index 1 in each of these lists. Its item data is 1 when it is disabled and 0
        // when it can be used, so code can test it without reading the text.
        EXPECT_EQ(combo.itemData(1), caso.permiteFsda ? 0 : 1);
    }

    // Each entry's code, as the CT-e send writes it.
    carregarModosEmissaoCTe(combo, painel, QStringLiteral("SP"), true);
    // The codes do not follow the positions: Normal is 1, FS-DA 5, SVC-SP 8, EPEC 2 and NFF 3.
    // SVC-RS, checked next, sits at the same index as SVC-SP but gives 7, so the code has to come
    // from the entry and not from its index.
    const QList<short> codigosSp{1, 5, 8, 2, 3};
    for (int i = 0; i < comboModo.count(); ++i) {
        comboModo.setCurrentIndex(i);
        const TFormaEmissao forma = obterFormaEmissaoCTe(combo);
        EXPECT_EQ(forma.codigo, codigosSp.at(i)) << comboModo.itemText(i).toStdString();
        EXPECT_EQ(forma.descricao, comboModo.itemText(i));
    }
    carregarModosEmissaoCTe(combo, painel, QStringLiteral("RS"), true);
    comboModo.setCurrentIndex(2);
    EXPECT_EQ(obterFormaEmissaoCTe(combo).codigo, 7);
    // With nothing selected the code is 0, which none of the entries checked here uses.
    comboModo.setCurrentIndex(-1);
    EXPECT_EQ(obterFormaEmissaoCTe(combo).codigo, 0);

    // Marking the selected entry sets the list's tag.
    comboModo.setCurrentIndex(1);
    // Entry 1 is the current one here, so besides the text the tag changes, to -1. The two calls
    // after it, with no list and with an index past the end, must pass without effect.
    desabilitarItemModo(&combo, 1, true, false);
    EXPECT_EQ(combo.tag(), -1);
    desabilitarItemModo(nullptr, 1, true, false);
    desabilitarItemModo(&combo, 9, true, false);
    EXPECT_EQ(comboModo.itemText(1), QStringLiteral("FS-DA (Desabilitado)"));
}

// The NF-e pairs states and services differently from the CT-e: SP falls back on SVC-AN here, not
// on a service of its own, and PR on SVC-RS. An empty state belongs to no contingency list.
TEST_F(ModosTest, TheNFeListOffersTheStatesContingencyService)
{
    carregarModosEmissaoNFe(combo, painel, QStringLiteral("SP"));
    EXPECT_EQ(itens(comboModo), (QStringList{QStringLiteral("Normal"), QStringLiteral("SVC-AN"), QStringLiteral("EPEC")}));
    EXPECT_EQ(painel.servicoContingencia, QStringLiteral("Situação SVC-AN"));
    carregarModosEmissaoNFe(combo, painel, QStringLiteral("PR"));
    EXPECT_EQ(itens(comboModo), (QStringList{QStringLiteral("Normal"), QStringLiteral("SVC-RS"), QStringLiteral("EPEC")}));
    EXPECT_EQ(painel.servicoContingencia, QStringLiteral("Situação SVC-RS"));
    EXPECT_FALSE(estados::contem(estados::CTeComContingencia, QString()));
}

// The status is asked in whatever mode the component is in, so the function has to switch modes to
// ask and then put the old one back. FS-DA is the starting mode because it is neither of the two
// being asked: finding it afterwards proves that it was restored.
TEST_F(ModosTest, TheCTeStatusIsAskedInNormalAndInTheStatesServiceAndTheModeComesBack)
{
    CTeFalso cte;
    cte.uf = QStringLiteral("SP");
    cte.modo = ModoCTe::moFSDA;
    cte.statusPorModo = {{int(ModoCTe::moNormal), kEmOperacao},
                         {int(ModoCTe::moSVCSP), QStringLiteral("108|Servico Paralisado Momentaneamente")}};
    consultarStatusServicoCTe(cte, painel);
    EXPECT_EQ(painel.lblSefaz, QStringLiteral("Serviço em operação"));
    EXPECT_EQ(painel.lblScan, QStringLiteral("Servico Paralisado Momentaneamente"));
    EXPECT_EQ(cte.consultas, (QList<ModoCTe>{ModoCTe::moNormal, ModoCTe::moSVCSP}));
    EXPECT_EQ(cte.modo, ModoCTe::moFSDA);

    // A kit failure is a label; a state without a contingency server is said so.
    cte.uf = QStringLiteral("EX");
    // With the script emptied, the query in normal mode fails. The failure must become a label and
    // must not keep the mode from being restored.
    cte.statusPorModo.clear();
    cte.consultas.clear();
    consultarStatusServicoCTe(cte, painel);
    EXPECT_EQ(painel.lblSefaz, kFalha);
    EXPECT_EQ(painel.lblScan, QStringLiteral("UF não possui servidor de SCAN"));
    // EX has no contingency service, so a single query is made and the second label is written
    // without asking.
    EXPECT_EQ(cte.consultas, QList<ModoCTe>{ModoCTe::moNormal});
    EXPECT_EQ(cte.modo, ModoCTe::moFSDA);
}

// Unlike the CT-e, the NF-e asks its contingency service only after the normal one has reported a
// stop.
TEST_F(ModosTest, TheNFeContingencyServiceIsAskedOnlyWhenTheAuthorityIsDown)
{
    NFeFalso nfe;
    nfe.uf = QStringLiteral("SP");
    nfe.modo = ModoNFe::moEPEC;
    // Both services are scripted as working, so the label alone could not show a needless query;
    // the recorded list of queries does.
    nfe.statusPorModo = {{int(ModoNFe::moNormal), kEmOperacao}, {int(ModoNFe::moSVCAN), kEmOperacao}};
    consultarStatusServicoNFe(nfe, painel);
    EXPECT_EQ(painel.lblScan, QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
    EXPECT_EQ(nfe.consultas, QList<ModoNFe>{ModoNFe::moNormal});
    EXPECT_EQ(nfe.modo, ModoNFe::moEPEC);

    // Now the authority reports 109. The contingency service is asked as well, and each label
    // shows its own service's answer.
    nfe.statusPorModo[int(ModoNFe::moNormal)] = QStringLiteral("109|Servico Paralisado sem Previsao");
    nfe.consultas.clear();
    consultarStatusServicoNFe(nfe, painel);
    EXPECT_EQ(painel.lblSefaz, QStringLiteral("Servico Paralisado sem Previsao"));
    EXPECT_EQ(painel.lblScan, QStringLiteral("Serviço em operação"));
    EXPECT_EQ(nfe.consultas, (QList<ModoNFe>{ModoNFe::moNormal, ModoNFe::moSVCAN}));

    // The MDF-e asks both services and keeps its contingency mode.
    MDFeFalso mdfe;
    mdfe.modo = ModoMDFe::moContingencia;
    // Only the normal mode has a scripted reply, so the failure label in lblScan shows that
    // contingency was asked even though the authority is working.
    mdfe.statusPorModo = {{int(ModoMDFe::moNormal), kEmOperacao}};
    consultarStatusServicoMDFe(mdfe, painel);
    EXPECT_EQ(painel.lblSefaz, QStringLiteral("Serviço em operação"));
    EXPECT_EQ(painel.lblScan, kFalha);
    EXPECT_EQ(mdfe.modo, ModoMDFe::moContingencia);
}

// The button's enabled state also acts as the guard: a refresh disables it, and while it is
// disabled a further call returns without logging or querying. The tests enable it by hand before
// a new attempt.
TEST_F(ModosTest, AtualizaRestartsItsTimerOnlyWithAValidCertificate)
{
    CTeFalso cte;
    cte.uf = QStringLiteral("RS");
    cte.statusPorModo = {{int(ModoCTe::moNormal), kEmOperacao}, {int(ModoCTe::moSVCRS), kEmOperacao}};
    cte.vencimento = BuscaDataHoraServidor().addDays(30);
    atualizarStatusCTe(cte, painel, painel);
    EXPECT_EQ(painel.log, QStringList{QStringLiteral("#000000: Consultando Status do Serviço...")});
    EXPECT_FALSE(painel.btnAtualizaStatus);
    // A count of starts, not a flag, so that the later checks can tell whether another start took
    // place.
    EXPECT_EQ(painel.timerIniciado, 1);

    // Disabled: nothing happens.
    atualizarStatusCTe(cte, painel, painel);
    EXPECT_EQ(painel.log.size(), 1);

    painel.btnAtualizaStatus = true;
    // Expired yesterday by the server's clock. The button still ends up disabled, but the count
    // stays at 1: the timer was not started again.
    cte.vencimento = BuscaDataHoraServidor().addDays(-1);
    atualizarStatusCTe(cte, painel, painel);
    EXPECT_EQ(painel.timerIniciado, 1);
    EXPECT_FALSE(painel.btnAtualizaStatus);

    painel.btnAtualizaStatus = true;
    // With no expiry date to read, the error reaches the caller; this function does not turn it
    // into a label.
    cte.vencimento.reset();
    EXPECT_THROW(atualizarStatusCTe(cte, painel, painel), platform::Error);
}

// The page type chooses the action. A trip page (Viagem) counts as a CT-e page, which is why five
// pages give "cte" twice.
TEST_F(ModosTest, TheFacadesHandOverByPage)
{
    QStringList chamadas;
    // The actions are given by position: MDF-e, CT-e, NFS-e, NF-e. The last one throws, and its
    // message must end up in the panel's log in red instead of leaving the facade.
    const AcoesStatusPagina status{
        [&] { chamadas << QStringLiteral("mdfe"); },
        [&] { chamadas << QStringLiteral("cte"); },
        [&] { chamadas << QStringLiteral("nfse"); },
        [&] { throw platform::Error(QStringLiteral("SEFAZ fora do ar")); },
    };
    for (const edoc::TipoPagina p : {edoc::TipoPagina::MDFe, edoc::TipoPagina::CTe, edoc::TipoPagina::Viagem, edoc::TipoPagina::NFSe,
                                  edoc::TipoPagina::NFe})
        atualizarStatusFacade(p, status, painel);
    EXPECT_EQ(chamadas, (QStringList{QStringLiteral("mdfe"), QStringLiteral("cte"), QStringLiteral("cte"),
                                     QStringLiteral("nfse")}));
    EXPECT_EQ(painel.log, QStringList{QStringLiteral("#ff0000: SEFAZ fora do ar")});

    // With the company's country set to 5860 the facade calls no action, so the count stays at the
    // 4 recorded above.
    exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CODIGO_PAIS_EMPRESA = 5860"));
    atualizarStatusFacade(edoc::TipoPagina::MDFe, status, painel);
    EXPECT_EQ(chamadas.size(), 4);

    carregarModosEmissaoCTe(combo, painel, QStringLiteral("SP"), true);
    // Index 2 is SVC-SP in the list for SP. The CT-e action receives this text from the shared
    // list, while MDF-e and NF-e take theirs from the getters passed along with the actions.
    comboModo.setCurrentIndex(2);
    chamadas.clear();
    const AcoesModoPagina modo{
        [&](const QString& m) { chamadas << QStringLiteral("cte ") + m; },
        [&](const QString& m) { chamadas << QStringLiteral("mdfe ") + m; },
        [] { return QStringLiteral("Contingência"); },
        [&](const QString& m) { chamadas << QStringLiteral("nfe ") + m; },
        [] { return QStringLiteral("SVC-AN"); },
        [&](bool h) { chamadas << QStringLiteral("epec %1").arg(h); },
    };
    alterarModoEmissaoFacade(edoc::TipoPagina::Viagem, combo, modo);
    alterarModoEmissaoFacade(edoc::TipoPagina::MDFe, combo, modo);
    alterarModoEmissaoFacade(edoc::TipoPagina::NFe, combo, modo);
    // The NF-e page makes two calls in this order: the mode change, then the EPEC action with
    // true, which is printed as 1.
    EXPECT_EQ(chamadas, (QStringList{QStringLiteral("cte SVC-SP"), QStringLiteral("mdfe Contingência"),
                                     QStringLiteral("nfe SVC-AN"), QStringLiteral("epec 1")}));
}

// A message follows each change, so an answer is queued before each call. Leaving normal mode
// shows the reason box; returning to it hides the box and clears the reason.
TEST_F(ModosTest, SwitchingTheCTeModeShowsTheReasonBoxAndSaysSo)
{
    CTeFalso cte;
    dialogs.answer(ui::Button::Ok);
    alterarModoEmissaoCTe(QStringLiteral("FS-DA"), cte, painel);
    EXPECT_EQ(cte.modo, ModoCTe::moFSDA);
    EXPECT_TRUE(painel.grupoMotivoVisivel);

    dialogs.answer(ui::Button::Ok);
    // A text that names no known mode: the component is still in moFSDA afterwards.
    alterarModoEmissaoCTe(QStringLiteral("qualquer"), cte, painel);
    EXPECT_EQ(cte.modo, ModoCTe::moFSDA);

    dialogs.answer(ui::Button::Ok);
    // Given in lower case and still recognised, so the comparison ignores case here; the message
    // shows "Normal".
    alterarModoEmissaoCTe(QStringLiteral("normal"), cte, painel);
    EXPECT_EQ(cte.modo, ModoCTe::moNormal);
    EXPECT_FALSE(painel.grupoMotivoVisivel);
    EXPECT_EQ(painel.motivoLimpo, 1);
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência FS-DA\n"
                                          "Informe o Motivo da Contingência."),
                           QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência qualquer\n"
                                          "Informe o Motivo da Contingência."),
                           QStringLiteral("informação: Modo de Emissão alterado com sucesso para Normal")}));
}

// Adds a CT-e component whose expiry date the tests choose, on top of the list and panel of the
// mode tests.
class CertificadoTest : public ModosTest
{
protected:
    void verificar(const QString& tipo, int dias)
    {
        // A fresh panel for each check, so an empty label means that nothing was written this time
        // and not that an old text was cleared.
        painel = PainelGravado();
        cte.vencimento = BuscaDataHoraServidor().addDays(dias);
        // The three components are passed by position, and only the middle one, the CT-e, is
        // present. Asking for another kind therefore meets a missing component.
        VerificaVencimentoCertificado(tipo, {nullptr, &cte, nullptr}, 1, painel);
    }
    CTeFalso cte;
};

// The warning appears when the days left are fewer than the window: with 50 days, 49 warns and 50
// does not. Day 0 and the days after expiry have wordings of their own. The date is shown in red
// exactly in the cases that give a message.
TEST_F(CertificadoTest, TheExpiryWarningCountsTheDaysLeftAgainstTheCompanysWindow)
{
    const struct
    {
        int dias;
        QString mensagem;
        bool vermelho;
    } casos[] = {
        {49, QStringLiteral("Faltam 49 Dia(s) para vencer o Certificado Digital!"), true},
        {50, QString(), false},
        {120, QString(), false},
        {1, QStringLiteral("Faltam 1 Dia(s) para vencer o Certificado Digital!"), true},
        {0, QStringLiteral("O Certificado Digital Vence Hoje!"), true},
        {-1, QStringLiteral("O Certificado Digital expirou!"), true},
    };
    for (const auto& caso : casos) {
        verificar(QStringLiteral("cte"), caso.dias);
        EXPECT_EQ(painel.lblInfoCertificado, caso.mensagem) << caso.dias;
        EXPECT_EQ(painel.dataVermelha, caso.vermelho) << caso.dias;
        EXPECT_EQ(painel.lblInfoDataCertificado,
                  BuscaDataHoraServidor().addDays(caso.dias).date().toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The company's own window.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = 10 WHERE CODIGO_EMPRESA = 1"));
    // The same strict comparison with a window of 10: 10 days left is silent, 9 warns.
    verificar(QStringLiteral("cte"), 10);
    EXPECT_TRUE(painel.lblInfoCertificado.isEmpty());
    verificar(QStringLiteral("cte"), 9);
    EXPECT_EQ(painel.lblInfoCertificado, QStringLiteral("Faltam 9 Dia(s) para vencer o Certificado Digital!"));

    // No date for the NFS-e page, nor for a kind whose component is missing.
    verificar(QStringLiteral("nfse"), 3);
    EXPECT_EQ(painel.lblInfoCertificado, QStringLiteral("Data de Validade do Certificado não encontrada!"));
    verificar(QStringLiteral("mdfe"), 3);
    EXPECT_EQ(painel.lblInfoCertificado, QStringLiteral("Data de Validade do Certificado não encontrada!"));
    EXPECT_TRUE(painel.lblInfoDataCertificado.isEmpty());

    // A certificate that cannot be read: the error dialog, nothing raised.
    cte.vencimento.reset();
    dialogs.answer(ui::Button::Ok);
    VerificaVencimentoCertificado(QStringLiteral("cte"), {nullptr, &cte, nullptr}, 1, painel);
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("erro: Não foi possível localizar o certificado digital. Favor verifique o parâmetro "
                             "\"caminho do certificado\"!\nCertificado digital não encontrado: a1.pfx"));
}

// The status text comes from the server and is reshaped for the panel. Of "Erro: certificado
// vencido em 10/01/2025 23:59:59 - renove..." the start up to "certificado" and the part from the
// hyphen on are dropped, a new heading goes in front, and the space before the hyphen remains.
TEST_F(CertificadoTest, TheServersExpiredCertificateTextShowsTheFailurePanel)
{
    standin::ConfigManager config;
    config.falhaStatus = QStringLiteral("Erro: certificado vencido em 10/01/2025 23:59:59 - renove o certificado A1");
    servidor().setConfig(QStringLiteral("nfce"), config);
    ClienteManagerEdoc cliente;
    cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    const QString status = cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/status"));

    EXPECT_TRUE(verificarCertificadoVencido(status, painel));
    EXPECT_TRUE(painel.painelFalhaVisivel);
    EXPECT_EQ(painel.falha.texto, QStringLiteral("\n\nAtenção! certificado vencido em 10/01/2025 23:59:59 "));
    EXPECT_TRUE(painel.falha.negrito && painel.falha.centralizado);
    EXPECT_EQ(painel.falha.tamanhoFonte, 12);
    EXPECT_FALSE(painel.caixasVisiveis);
    EXPECT_FALSE(painel.botoesHabilitados);

    // The default configuration removes the failure. The same call then has to undo the panel: it
    // hides the message and brings back the boxes and buttons it had taken away.
    servidor().setConfig(QStringLiteral("nfce"), standin::ConfigManager());
    EXPECT_FALSE(verificarCertificadoVencido(cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/status")), painel));
    EXPECT_FALSE(painel.painelFalhaVisivel);
    EXPECT_TRUE(painel.caixasVisiveis);
    EXPECT_TRUE(painel.botoesHabilitados);

    // Length decides the layout: 120 characters are shown as they are in size 8, 20 characters get
    // two leading line breaks and size 12. The exact limit between them is not pinned here.
    const ApresentacaoFalha longa = apresentacaoFalhaComunicacao(QString(120, QLatin1Char('x')));
    EXPECT_EQ(longa.texto, QString(120, QLatin1Char('x')));
    EXPECT_EQ(longa.tamanhoFonte, 8);
    EXPECT_FALSE(longa.negrito || longa.centralizado);
    const ApresentacaoFalha curta = apresentacaoFalhaComunicacao(QString(20, QLatin1Char('y')));
    EXPECT_EQ(curta.texto, QStringLiteral("\n\n") + QString(20, QLatin1Char('y')));
    EXPECT_EQ(curta.tamanhoFonte, 12);
}

// Two functions query the same address with different parameters: one sets the page to the
// server's mode, the other only reads whether the server assigns the numbers.
TEST_F(CertificadoTest, TheServerSaysWhetherTheCTeIsInContingencyAndWhetherItNumbers)
{
    ClienteManagerEdoc cliente;
    cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    carregarModosEmissaoCTe(combo, painel, QStringLiteral("PR"), true);

    EXPECT_EQ(retornaModoCTe(cliente, combo, painel), QStringLiteral("NORMAL"));
    EXPECT_EQ(servidor().http().requisicoes().last().alvo, "/ManagerAPIWeb/cte/modo?getconfig");
    EXPECT_EQ(comboModo.currentIndex(), 0);
    EXPECT_FALSE(painel.grupoMotivoVisivel);

    // FSDA on the server is returned as the general word CONTINGENCIA, while the list moves to its
    // own FS-DA entry at index 1. The mode list must already be filled, or there would be no entry
    // to select.
    standin::ConfigManager fsda;
    fsda.modo = QStringLiteral("FSDA");
    fsda.numeroAutomatico = QStringLiteral("1");
    servidor().setConfig(QStringLiteral("cte"), fsda);
    EXPECT_EQ(retornaModoCTe(cliente, combo, painel), QStringLiteral("CONTINGENCIA"));
    EXPECT_EQ(painel.lblAmbiente, QStringLiteral("Homologação"));
    EXPECT_EQ(comboModo.currentIndex(), 1);
    EXPECT_TRUE(painel.grupoMotivoVisivel);
    fsda.ambiente = 1;
    servidor().setConfig(QStringLiteral("cte"), fsda);
    retornaModoCTe(cliente, combo, painel);
    EXPECT_EQ(painel.lblAmbiente, QStringLiteral("Produção"));

    EXPECT_EQ(buscarNumeracaoAutomatica(cliente, QStringLiteral("CTE")), QStringLiteral("1"));
    EXPECT_EQ(servidor().http().requisicoes().last().alvo, "/ManagerAPIWeb/cte/modo?GetConfig=1");
    // The NFC-e has a configuration of its own, where automatic numbering was not switched on, so
    // the 1 set for the CT-e must not show up here.
    EXPECT_EQ(buscarNumeracaoAutomatica(cliente, QStringLiteral("NFCE")), QStringLiteral("0"));
    // For NFS-e the answer is empty and no request goes out; the count taken before the call
    // proves the second part.
    const int antes = int(servidor().http().requisicoes().size());
    EXPECT_TRUE(buscarNumeracaoAutomatica(cliente, QStringLiteral("NFSE")).isEmpty());
    EXPECT_EQ(servidor().http().requisicoes().size(), antes);

    // Error replies reach the callers.
    servidor().http().roteirizar({.caminho = QStringLiteral("/ManagerAPIWeb/mdfe/modo"),
                                  .resposta = standin::RespostaHttp::texto(
                                      QStringLiteral("EXCEPTION|EspdManLicencaException|Licença expirada"))});
    EXPECT_THROW(buscarNumeracaoAutomatica(cliente, QStringLiteral("MDFE")), ErroManagerEdoc);
    servidor().http().roteirizar({.caminho = QStringLiteral("/ManagerAPIWeb/cte/modo"),
                                  .resposta = standin::RespostaHttp::texto(QStringLiteral("x"), 503)});
    EXPECT_THROW(retornaModoCTe(cliente, combo, painel), platform::Error);
}

} // namespace
