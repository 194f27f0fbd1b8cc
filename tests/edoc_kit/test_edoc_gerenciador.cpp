// The kit-mode manager's frame opened through the factory: creation and its configuration files,
// the pages of each opening, the operation buttons, the log and the shared page routines.
#include "edoc_core/cores_log.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_fixture.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/desktop/ini_file.h"
#include "platform/ui/guarded.h"
#include "support/botoes_sem_tratador.h"
#include "support/controles_janela.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

using edoc::TipoPagina;

namespace {

// Goes through the tabs in their order on the control and keeps the object names of the visible
// ones. Hidden tabs still count in the control, so the comparisons below depend on both the names
// and their order.
QStringList abasVisiveis(const TF_eDoc_Nativo& g)
{
    QStringList visiveis;
    for (int i = 0; i < controle<QTabWidget>(g, "PageControl1")->count(); ++i)
        if (controle<QTabWidget>(g, "PageControl1")->isTabVisible(i))
            visiveis << controle<QTabWidget>(g, "PageControl1")->widget(i)->objectName();
    return visiveis;
}

// The fifteen buttons an operation locks and releases together. The mode list is locked too but is
// not a button, so the test on locking checks it apart.
QList<QPushButton*> botoesOperacao(const TF_eDoc_Nativo& g)
{
    return {controle<QPushButton>(g, "btnEnvia"),         controle<QPushButton>(g, "btnResolve"),
            controle<QPushButton>(g, "btnCancela"),       controle<QPushButton>(g, "btnImprime"),
            controle<QPushButton>(g, "btnPreview"),       controle<QPushButton>(g, "btnReenvia"),
            controle<QPushButton>(g, "btnExporta"),       controle<QPushButton>(g, "btnInutiliza"),
            controle<QPushButton>(g, "btnEncerra"),       controle<QPushButton>(g, "btnAtualizaStatus"),
            controle<QPushButton>(g, "btnDocumentos"),    controle<QPushButton>(g, "btnTermoCompromisso"),
            controle<QPushButton>(g, "btnComprovante"),   controle<QPushButton>(g, "b_SelecionarTodos"),
            controle<QPushButton>(g, "b_InverterSelecao")};
}

} // namespace

TEST_F(EdocTest, CriadoPelaFabricaComOsComponentesDoKitConfigurados)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    EXPECT_EQ(g.objectName(), QStringLiteral("F_eDoc_Nativo"));
    EXPECT_EQ(g.windowTitle(), QStringLiteral("Gerenciador e-Doc"));
    // The global pointer has to follow the instance the factory made, since other code reaches the
    // manager through it.
    EXPECT_EQ(F_eDoc_Nativo.data(), &g);
    EXPECT_TRUE(g.spdNFe->configurado());
    EXPECT_TRUE(g.spdCTe->configurado());
    EXPECT_TRUE(g.spdMDFe->configurado());
    EXPECT_EQ(g.spdMDFe->CaminhoCertificado(), certificadoValido());
    // Every page's tab but the received documents'.
    EXPECT_EQ(abasVisiveis(g), (QStringList{QStringLiteral("TabSheetNFe"), QStringLiteral("TabSheetCTe"),
                                            QStringLiteral("TabSheetNFSe"), QStringLiteral("TabSheetRomaneio"),
                                            QStringLiteral("TabSheetOrdemCompra"), QStringLiteral("TabSheetViagem"),
                                            QStringLiteral("TabSheetMDFe")}));
    EXPECT_TRUE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    // Right after creation the status timer is already running while the stand-by one is not.
    EXPECT_TRUE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
    EXPECT_FALSE(controle<QTimer>(g, "TimerStandBy")->isActive());
    EXPECT_EQ(itens(controle<QComboBox>(g, "comboModo")),
              (QStringList{QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"),
                           QStringLiteral("EPEC")}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The defaults go to the user's own copy of the file: the installation's (beside the executable)
// is every user's, may be read-only, and is never written.
TEST_F(EdocTest, NfeConfigAusenteGanhaOsPadroesNaCopiaDoUsuario)
{
    // With no installation file, the two defaults have to come from the code, 5000 and 2, and be
    // written to the user's copy only.
    QFile::remove(caminho(QStringLiteral("nfeConfig.ini")));
    TF_eDoc_Nativo& g = criaGerenciador();
    EXPECT_EQ(g.FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(g.FNumeroTentativas, 2);
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("nfeConfig.ini"))));
    const desktop::IniFile ini(caminho(QStringLiteral("usuario/nfeConfig.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta")), QStringLiteral("5000"));
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas")), QStringLiteral("2"));
    // The NF-e component finds the user's file the next time a manager is made.
    edoc::liberarGerenciadorNativo();
    // The manager was released just above, so this call builds a new one that reads the
    // configuration again instead of returning the old instance.
    EXPECT_TRUE(criaGerenciador().spdNFe->configurado());

    // An installation's file: the user's copy starts from it, and it stays as it was.
    QFile::remove(caminho(QStringLiteral("usuario/nfeConfig.ini")));
    escreveIniKit(QStringLiteral("nfeConfig.ini"));
    QFile instalacao(caminho(QStringLiteral("nfeConfig.ini")));
    ASSERT_TRUE(instalacao.open(QIODevice::ReadOnly));
    // Kept byte for byte, so that any write to the installation's file shows up in the comparison
    // below.
    const QByteArray antes = instalacao.readAll();
    // Has to be closed here: a QFile that is still open refuses a second open, and the later read
    // needs a fresh one.
    instalacao.close();
    edoc::liberarGerenciadorNativo();
    criaGerenciador();
    ASSERT_TRUE(instalacao.open(QIODevice::ReadOnly));
    EXPECT_EQ(instalacao.readAll(), antes);
    // The Kit section exists only in the installation's file, so finding it in the user's copy
    // shows the copy was seeded from there, with the missing NFe defaults added on top.
    EXPECT_EQ(ini.readString(QStringLiteral("Kit"), QStringLiteral("DiretorioLog")), caminho(QStringLiteral("log")));
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta")), QStringLiteral("5000"));
}

TEST_F(EdocTest, NfeConfigComValoresProprios)
{
    // Both values are written before the manager is made, since it reads them on creation. One is
    // a valid number and the other is a word, so each path is seen in the same run.
    const desktop::IniFile ini(caminho(QStringLiteral("nfeConfig.ini")));
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("IntervaloConsulta"), QStringLiteral("1500"));
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas"), QStringLiteral("três"));
    TF_eDoc_Nativo& g = criaGerenciador();
    EXPECT_EQ(g.FIntervaloConsultaSefaz, 1500);
    // Not a number: the default, a line in the log, and the file left as the user wrote it.
    EXPECT_EQ(g.FNumeroTentativas, 2);
    // One line exactly: 1500 is taken without comment, and only the value that is not a number is
    // reported, in bold red.
    ASSERT_EQ(linhasLog().size(), 1);
    EXPECT_TRUE(linhasLog().first().startsWith(QStringLiteral("#ff0000|negrito|O valor \"três\" de NumeroTentativas")))
        << linhasLog().first().toStdString();
    // Falling back to 2 affects only the running manager. The user's text stays in the file, and
    // so does the unrelated Kit section.
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas")), QStringLiteral("três"));
    EXPECT_EQ(ini.readString(QStringLiteral("Kit"), QStringLiteral("DiretorioLog")), caminho(QStringLiteral("log")));
}

TEST_F(EdocTest, ImpressoraEscolhidaFicaNoEdocIni)
{
    // The user's own setting, kept for the next sessions in the user's configuration folder.
    ASSERT_TRUE(QDir().mkpath(caminho(QStringLiteral("usuario"))));
    desktop::IniFile edoc(caminho(QStringLiteral("usuario/eDOC.ini")));
    edoc.writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), QStringLiteral("Zebra Expedição"));
    TF_eDoc_Nativo& g = criaGerenciador();
    // The installed printers come in order and are followed by one empty entry, which lets the
    // user choose none. The saved Zebra is therefore index 1.
    EXPECT_EQ(itens(controle<QComboBox>(g, "cmbImpressoras")),
              (QStringList{QStringLiteral("HP LaserJet Financeiro"), QStringLiteral("Zebra Expedição"),
                           QString()}));
    EXPECT_EQ(static_cast<edoc::IMolduraManager&>(g).impressora(), QStringLiteral("Zebra Expedição"));
    EXPECT_EQ(controle<QComboBox>(g, "cmbImpressoras")->currentIndex(), 1);

    controle<QComboBox>(g, "cmbImpressoras")->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // signal is emitted by hand so that the handler that saves the printer runs.
    Q_EMIT controle<QComboBox>(g, "cmbImpressoras")->activated(0);
    EXPECT_EQ(static_cast<edoc::IMolduraManager&>(g).impressora(), QStringLiteral("HP LaserJet Financeiro"));
    EXPECT_EQ(edoc.readString(QStringLiteral("NFe"), QStringLiteral("Printer")), QStringLiteral("HP LaserJet Financeiro"));
}

TEST_F(EdocTest, ImpressoraQueNaoEstaMaisInstaladaDeixaAListaSemEscolha)
{
    ASSERT_TRUE(QDir().mkpath(caminho(QStringLiteral("usuario"))));
    desktop::IniFile(caminho(QStringLiteral("usuario/eDOC.ini")))
        .writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), QStringLiteral("Antiga"));
    TF_eDoc_Nativo& g = criaGerenciador();
    // The saved name matches no entry, so the list shows nothing selected rather than quietly
    // moving to the first printer.
    EXPECT_EQ(controle<QComboBox>(g, "cmbImpressoras")->currentIndex(), -1);
}

// The printer chosen in the list stays on the desktop ("eDOC.ini"): the user's preference row,
// whose printer the server-mode manager sends to the fiscal-document server, is left as it was.
TEST_F(EdocTest, ImpressoraEscolhidaNaListaNaoMudaAPreferenciaDoServidor)
{
    // The server preference starts with a printer name that is not in the desktop list, so an
    // accidental overwrite by the choice below could not go unnoticed.
    PreferenciaImpressao servidor = lerPreferenciaImpressao();
    servidor.utilizaImpressaoEdoc = true;
    servidor.impressora = QStringLiteral("SRV1");
    gravarPreferenciaImpressao(servidor);
    TF_eDoc_Nativo& g = criaGerenciador();
    // Loads the preference row first, so the test also covers a manager that already holds the
    // server's printer when the user picks another one.
    g.carregarPreferenciasUsuario();
    controle<QComboBox>(g, "cmbImpressoras")->setCurrentIndex(1);
    Q_EMIT controle<QComboBox>(g, "cmbImpressoras")->activated(1);
    EXPECT_EQ(desktop::IniFile(caminho(QStringLiteral("usuario/eDOC.ini"))).readString(QStringLiteral("NFe"), QStringLiteral("Printer")),
              QStringLiteral("Zebra Expedição"));
    const PreferenciaImpressao depois = lerPreferenciaImpressao();
    EXPECT_EQ(depois.impressora, QStringLiteral("SRV1"));
    EXPECT_TRUE(depois.utilizaImpressaoEdoc);
}

TEST_F(EdocTest, SemImpressorasAListaFicaVazia)
{
    // Emptied before the manager is made, as the list is filled on creation. With no printers even
    // the empty entry is left out, hence a count of 0.
    impressoras.clear();
    TF_eDoc_Nativo& g = criaGerenciador();
    EXPECT_EQ(controle<QComboBox>(g, "cmbImpressoras")->count(), 0);
    EXPECT_EQ(static_cast<edoc::IMolduraManager&>(g).impressora(), QString());
}

// One manager is reused for all seven openings, so a tab left visible by one opening would show up
// in the next one's list.
TEST_F(EdocTest, CadaAberturaMostraSoASuaAba)
{
    const std::pair<TipoPagina, const char*> casos[] = {
        {TipoPagina::NFe, "TabSheetNFe"},           {TipoPagina::CTe, "TabSheetCTe"},
        {TipoPagina::NFSe, "TabSheetNFSe"},         {TipoPagina::Romaneio, "TabSheetRomaneio"},
        {TipoPagina::OrdemCompra, "TabSheetOrdemCompra"}, {TipoPagina::Viagem, "TabSheetViagem"},
        {TipoPagina::MDFe, "TabSheetMDFe"},
    };
    TF_eDoc_Nativo& g = criaGerenciador();
    for (const auto& [tipo, aba] : casos) {
        QStringList vistas;
        QString ativa;
        // The tabs are read while the page is open, because the state after the window returns is
        // not what the user sees.
        comFormularioAberto(tipo, [&] {
            vistas = abasVisiveis(g);
            ativa = controle<QTabWidget>(g, "PageControl1")->currentWidget()->objectName();
        });
        // The romaneio shows its first load list's manifests (the demo's 502 has one) beside it.
        QStringList esperadas{QLatin1String(aba)};
        // The manifest tab is accepted beside the romaneio's but not demanded, as it depends on
        // the demo data. For the other types an extra tab fails the test.
        if (tipo == TipoPagina::Romaneio && vistas.contains(QStringLiteral("TabSheetMDFe")))
            esperadas << QStringLiteral("TabSheetMDFe");
        EXPECT_EQ(vistas, esperadas);
        EXPECT_EQ(ativa, QLatin1String(aba));
    }
    // One modal window for each of the seven cases: none opened twice and none was skipped.
    EXPECT_EQ(modals.records().size(), 7u);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The page's send callback plays the running operation: it looks at the controls from inside,
// tries to start others, and then fails, so that one click covers locking, re-entry and release
// after an exception.
TEST_F(EdocTest, BotoesBloqueadosDuranteAOperacaoELiberadosAposFalha)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    PaginaTeste& pagina = instalaPagina(TipoPagina::MDFe);
    QList<bool> habilitadosDurante;
    // Runs in the middle of btnEnvia's click, the only moment at which the locked state can be
    // observed.
    pagina.aoEnviar = [&] {
        for (QPushButton* b : botoesOperacao(g))
            habilitadosDurante << b->isEnabled();
        habilitadosDurante << controle<QComboBox>(g, "comboModo")->isEnabled();
        // A click while the log keeps the window alive starts nothing.
        clica(g, "btnEnvia");
        clica(g, "btnResolve");
        // Leaves the operation by an exception, which must still release the controls and reach
        // the user as a single error.
        throw platform::Error(QStringLiteral("Rejeição simulada"));
    };
    clica(g, "btnEnvia");

    EXPECT_EQ(pagina.envios, 1);
    // Sixteen values, the fifteen buttons plus the mode list, all expected to be false.
    EXPECT_EQ(habilitadosDurante, QList<bool>(botoesOperacao(g).size() + 1, false));
    for (QPushButton* b : botoesOperacao(g))
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(controle<QComboBox>(g, "comboModo")->isEnabled());
    EXPECT_EQ(erros, QStringList{QStringLiteral("Rejeição simulada")});
    EXPECT_FALSE(g.operacaoEmAndamento());
}

TEST_F(EdocTest, PaginaSemAOperacaoDizQueNaoEstaDisponivel)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // The CT-e page does not implement this operation. The click has to produce a message naming
    // both the button and the page, not silence.
    comFormularioAberto(TipoPagina::CTe, [&] { clica(g, "btnEncerra"); });
    EXPECT_EQ(erros, QStringList{QStringLiteral("A operação \"Encerra\" ainda não está disponível na página CT-e do "
                                                "Gerenciador e-Doc.")});
    EXPECT_TRUE(controle<QPushButton>(g, "btnInutiliza")->isEnabled());
    // The selection buttons of a page without ticks change nothing.
    comFormularioAberto(TipoPagina::NFe, [&] { clica(g, "b_SelecionarTodos"); });
    // Still the one error from the CT-e page: the selection button on a page without ticks added
    // none.
    EXPECT_EQ(erros.size(), 1);
}

// Each line is compared as colour, weight and text. Without a colour a line is black and normal;
// the success and failure colours also make it bold.
TEST_F(EdocTest, CoresDoLog)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    g.exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    g.exibirLog(QStringLiteral("MDFe: 101 : Autorizado o uso do MDF-e"), edoc::cor::sucesso());
    // An empty text is still written, as a blank line that separates blocks of the log.
    g.exibirLog(QString());
    g.exibirLog(QStringLiteral("MDFe: 102 : Código 539  Rejeição"), edoc::cor::falha());
    // A document's return is turned into a line from its fields: the label, the number and the
    // description give "MDFe: 103 : Autorizado", and situation A picks the success colour.
    TRetornoManager retorno;
    retorno.situacao = QStringLiteral("A");
    retorno.numero_documento = QStringLiteral("103");
    retorno.descricaoRetorno = QStringLiteral("Autorizado");
    g.exibirRetornoDocumento(retorno, QStringLiteral("MDFe"));
    EXPECT_EQ(linhasLog(), (QStringList{QStringLiteral("#000000|normal|Consultando Status do Serviço..."),
                                        QStringLiteral("#008000|negrito|MDFe: 101 : Autorizado o uso do MDF-e"),
                                        QStringLiteral("#000000|normal|"),
                                        QStringLiteral("#ff0000|negrito|MDFe: 102 : Código 539  Rejeição"),
                                        QStringLiteral("#008000|negrito|MDFe: 103 : Autorizado")}));
    // Under the demo's own country code even the red line stays in the log and opens no dialog;
    // the next test covers the code that changes this.
    EXPECT_TRUE(dialogs.records().empty());

    // Closing the manager discards the log, so the next opening starts with an empty one.
    g.close();
    EXPECT_TRUE(controle<QTextEdit>(g, "RichProgresso")->document()->isEmpty());
}

TEST_F(EdocTest, Paraguai5860SoAsLinhasVermelhasAvisam)
{
    exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CODIGO_PAIS_EMPRESA = 5860"));
    TF_eDoc_Nativo& g = criaGerenciador();
    // A single answer is enough, since of the four lines below only the last should open a
    // warning.
    dialogs.answer(ui::Button::Ok);
    g.exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    g.exibirLog(QStringLiteral("Autorizado"), edoc::cor::sucesso());
    // Red but empty: both conditions are needed for a warning, a failure colour and some text, so
    // this one stays silent.
    g.exibirLog(QString(), edoc::cor::falha());
    g.exibirLog(QStringLiteral("Rejeição 539"), edoc::cor::falha());
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Ocorreu um erro ao tentar executar o processo "
                                                      "solicitado. Segue abaixo o erro retornado.\rRejeição 539")});
}

TEST_F(EdocTest, ListaDaPaginaParametrosERemarcacao)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // Without any page installed there is no list to return, and reloading the parameters raises
    // an error rather than leaving old values in place.
    EXPECT_EQ(g.retornaQueryPagina(), nullptr);
    EXPECT_THROW(g.recarregarParametros(), platform::Error);

    PaginaTeste& mdfe = instalaPagina(TipoPagina::MDFe);
    PaginaTeste& nfe = instalaPagina(TipoPagina::NFe);
    // The NF-e list comes first; an empty list is passed over.
    nfe.m_lista->close();
    EXPECT_EQ(g.retornaQueryPagina(), mdfe.m_lista);
    nfe.m_lista->open();
    EXPECT_EQ(g.retornaQueryPagina(), nfe.m_lista);

    // Works now because a page with an open list exists. The values checked are those of company 1
    // in the demo data.
    g.recarregarParametros();
    db::Query& parametros = static_cast<edoc::IMolduraManager&>(g).parametros();
    EXPECT_EQ(parametros.fieldByName(QStringLiteral("codigo_empresa")).asInteger(), 1);
    EXPECT_EQ(parametros.fieldByName(QStringLiteral("cnpj")).asString(), QStringLiteral("47382915000172"));
    EXPECT_EQ(parametros.fieldByName(QStringLiteral("svc")).asString(), QStringLiteral("SVC-RS"));
    EXPECT_EQ(parametros.fieldByName(QStringLiteral("identificacao_ambiente_nfe")).asInteger(), 2);

    // After an operation the processed notes are ticked again in the reopened list.
    db::Query selecao;
    // Plays the list of processed notes. Only its ID_NOTA_FISCAL column is needed to find the same
    // notes in the page's list.
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (602, 606)"));
    selecao.open();
    g.remarcarSelecao(selecao);
    QList<int> marcadas;
    // Walks the whole list instead of looking up the two notes, so a note ticked by mistake would
    // be seen as well.
    for (nfe.m_lista->first(); !nfe.m_lista->eof(); nfe.m_lista->next())
        if (nfe.m_lista->fieldByName(QStringLiteral("sel")).asInteger() == 1)
            marcadas << int(nfe.m_lista->fieldByName(QStringLiteral("id_nota_fiscal")).asInteger());
    EXPECT_EQ(marcadas, (QList<int>{602, 606}));
    // Besides setting the tick, the manager tells the page about each note, in the same order.
    EXPECT_EQ(nfe.remarcadas, (QList<int>{602, 606}));

    // A failure while ticking is logged in black, never raised.
    db::Query semId;
    // Has no ID_NOTA_FISCAL column, so reading the id fails. Ticking comes after an operation that
    // has already finished, and its failure must not look like a failure of that operation.
    semId.setSqlText(QStringLiteral("SELECT 1 OUTRA FROM DUAL"));
    semId.open();
    g.remarcarSelecao(semId);
    ASSERT_FALSE(linhasLog().isEmpty());
    EXPECT_TRUE(linhasLog().last().startsWith(QStringLiteral("#000000|normal|")));
}

TEST_F(EdocTest, ModoEMotivoGravadosNaNota)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // The text is split at semicolons and blank pieces are dropped: "a; ;b;" has a piece with only
    // a space and an empty one at the end, which leaves a and b. Nothing is preselected, so the
    // user has to choose a reason.
    g.carregarMotivosContingencia(QStringLiteral("a; ;b;"));
    EXPECT_EQ(itens(controle<QComboBox>(g, "ComboBoxMotivoContingencia")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(controle<QComboBox>(g, "ComboBoxMotivoContingencia")->currentIndex(), -1);
    g.carregarMotivosContingencia(QStringLiteral("Falha de comunicação com a SEFAZ;Greve"));
    controle<QComboBox>(g, "ComboBoxMotivoContingencia")->setCurrentIndex(0);
    // Entry 3 of the mode list is EPEC, after Normal, FS-DA and SCAN.
    controle<QComboBox>(g, "comboModo")->setCurrentIndex(3);

    // What the send records on each note: the NF-e page's mode and the reason chosen on the panel.
    edoc::IMolduraManager& moldura = g;
    const IComboModo& modos = moldura.listaModos();
    // Both the index and the text of the entry go into the conversion, which gives the code and
    // the description. EPEC comes out as code 4, although its position in the list is 3.
    const TFormaEmissao forma = formaEmissaoNFe(modos.currentIndex(), modos.itemText(modos.currentIndex()));
    const QString motivo = moldura.motivoContingencia();
    setarFormaEmissaoNFe(606, forma.codigo, motivo);
    EXPECT_EQ(forma.descricao, QStringLiteral("EPEC"));
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 606")).toInt(), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT JUSTIFICATIVA_CONTINGENCIA FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 606")),
              QStringLiteral("Falha de comunicação com a SEFAZ"));

    try {
        // No row has this id, and an update that touches nothing has to raise an error; otherwise
        // a send would go on with a note whose mode was never recorded.
        setarFormaEmissaoNFe(999, 4, motivo);
        FAIL() << "a note that does not exist";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! ")))
            << e.message().toStdString();
    }
}

TEST_F(EdocTest, AcaoGravadaNoLogDoErp)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // The quotes inside the text are there on purpose: they must be stored as they are. The
    // doubled quotes in the query below are only SQL escaping for the same text.
    g.Registra_Log_Retorno(QStringLiteral("F_eDoc_Nativo"), QStringLiteral("Envia"),
                           QStringLiteral("MDFe 101 'A'"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.LOG_MERVA WHERE FORM = 'F_eDoc_Nativo' AND ACTION = "
                                   "'Envia' AND OBSERVACAO = 'MDFe 101 ''A''' AND USUARIO = USER AND DATA IS NOT NULL"))
                  .toInt(),
              1);
    // With its table gone the record cannot be written. Logging is secondary to the operation, so
    // the failure must not reach the user.
    exec(QStringLiteral("DROP TABLE MERVA.LOG_MERVA"));
    g.Registra_Log_Retorno(QStringLiteral("F_eDoc_Nativo"), QStringLiteral("Envia"), QString());
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(EdocTest, TitulosDosBoletosPorPagina)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    instalaPagina(TipoPagina::Romaneio);
    // Two notes given as pairs of fiscal id and outgoing-note sequence. They differ by 9000, so
    // the result shows which of the two was used.
    g.Q_NotasPlugBoleto->setSqlText(
        QStringLiteral("SELECT 601 ID_NOTA_FISCAL, 9601 SEQUENCIAL_NOTA_SAIDA FROM DUAL UNION ALL "
                       "SELECT 602, 9602 FROM DUAL"));
    // The text carries two marked criteria. One between (I) and (F) is active; one between two (R)
    // marks is commented out. Opening the query has to swap them, turning key 10 off and key 9 on.
    g.Q_ParametrosPlugBoleto->setSqlText(
        QStringLiteral("SELECT T.NOTA_SAIDA, :OPCAO_VALOR OPCAO, :DATA_BASE DATA_BASE\n"
                       "  FROM (SELECT NUMERO NOTA_SAIDA, NUMERO SEQUENCIAL_TITULO_RECEBER, CHAVE\n"
                       "          FROM MERVA.CLAUSULA_IN) T\n"
                       " WHERE 1 = 1\n"
                       "/*CRITERIO-00(I)*/ AND T.CHAVE = 10 /*CRITERIO-00(F)*/\n"
                       "/*CRITERIO-01(R) AND T.CHAVE = 9 CRITERIO-01(R)*/"));
    // Keeps the text as it was before the first opening, so each opening can start from the
    // unchanged criteria.
    g.FSQLPlugBoleto = g.Q_ParametrosPlugBoleto->sqlText();
    // Opened twice on purpose: if the second opening built on the text of the first, the ORDER BY
    // would appear twice and the criteria could switch back.
    for (int vez = 0; vez < 2; ++vez) {
        g.Q_ParametrosPlugBoleto->close();
        g.Q_ParametrosPlugBoleto->open();
    }
    const QString sql = g.Q_ParametrosPlugBoleto->sqlText();
    EXPECT_EQ(sql.count(QStringLiteral("ORDER BY")), 1);
    EXPECT_TRUE(sql.contains(QStringLiteral("/*CRITERIO-01(I)*/ AND T.CHAVE = 9")));
    EXPECT_TRUE(sql.contains(QStringLiteral("/*CRITERIO-00(R) AND T.CHAVE = 10")));
    EXPECT_EQ(g.Q_ParametrosPlugBoleto->recordCount(), 2);
    // 9601 and not 601: the titles are searched by the outgoing note's sequence, not by the fiscal
    // id.
    EXPECT_EQ(g.Q_ParametrosPlugBoleto->fieldByName(QStringLiteral("NOTA_SAIDA")).asInteger(), 9601);
    EXPECT_EQ(g.Q_ParametrosPlugBoleto->fieldByName(QStringLiteral("OPCAO")).asInteger(), 0);
}

TEST_F(EdocTest, ViagemDoRomaneioMostraSuaAba)
{
    struct PaginaViagem : PaginaTeste
    {
        using PaginaTeste::PaginaTeste;
        // Answers that only load list 502 has CT-e, which gives the manager one case of each kind
        // without any demo data.
        bool carregarCTeRomaneio(int sequencial) override { return sequencial == 502; }
    };
    TF_eDoc_Nativo& g = criaGerenciador();
    g.definirPagina(TipoPagina::Viagem, new PaginaViagem(g, TipoPagina::Viagem, QStringLiteral("SELECT 1 X FROM DUAL")));
    const int aba = controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetViagem"));
    // Hidden first, so that its being visible at the end can only come from the call with 502.
    controle<QTabWidget>(g, "PageControl1")->setTabVisible(aba, false);
    // The page finds nothing for 501, so the tab has to remain hidden.
    g.habilitaEdoc_Nfe_Cte(501);
    EXPECT_FALSE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(aba));
    g.habilitaEdoc_Nfe_Cte(502);
    EXPECT_TRUE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(aba));
}

TEST_F(EdocTest, ModeloDoCupom)
{
    exec(QStringLiteral("INSERT INTO MERVA_PDV.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO) VALUES (7, '65')"));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CUPOM (ID_CUPOM, ID_MODELO_DOCUMENTO_EFD) VALUES (31, 7)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    // Starts with a value that is neither result, to show that the call really writes to its
    // argument.
    QString codigo = QStringLiteral("x");
    g.modeloDocumentoCupom(codigo, 31);
    EXPECT_EQ(codigo, QStringLiteral("65"));
    // Coupon 32 does not exist. The argument must be cleared, not left with the 65 of the call
    // before, or a caller would take one coupon's model for another's.
    g.modeloDocumentoCupom(codigo, 32);
    EXPECT_EQ(codigo, QString());
}

// Every button a page of the manager shows does something when pressed.
TEST_F(EdocTest, TodoBotaoDasPaginasTemTratador)
{
    // The helper returns the buttons without a handler, so on failure the comparison prints which
    // ones they are.
    EXPECT_EQ(botoesSemTratador(criaGerenciador()), QStringList());
}
