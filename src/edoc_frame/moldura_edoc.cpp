/*
 * Runs the e-Doc manager window: it owns one PaginaEdoc per document type, each bound to a tab,
 * and passes the shared buttons on to the page on display. The gerenciar methods go through
 * abrirPagina, which shows one tab, loads the page and keeps the window modal until it closes.
 * Most button work runs inside executarOperacao, whose counter m_bloqueios disables the controls
 * and refuses a second operation. Routines that need a company or a current row ask
 * retornaQueryPagina, which goes by loaded rows and not by the visible tab.
 */
#include "edoc_frame/moldura_edoc.h"

#include "edoc_core/acompanhamento_romaneios.h"
#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/parametros_edoc.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_companions/U_Inutilizacao_eDoc.h"
#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_frame/boletos_paginas.h"
#include "edoc_frame/documentos_notas.h"
#include "edoc_frame/edoc_modo_combo.h"
#include "edoc_frame/grupo_cancelamento.h"
#include "edoc_frame/pagina_edoc.h"
#include "edoc_frame/pagina_mdfe_base.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"
#include "platform/report/output.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/progress_log.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace edoc {

namespace {

// The pages whose selection is of outbound notes (ID_NOTA_FISCAL in key list 1).
bool paginaDeNotas(TipoPagina tipo)
{
    return tipo == TipoPagina::NFe || tipo == TipoPagina::Romaneio || tipo == TipoPagina::OrdemCompra;
}

constexpr std::array kOrdemPaginas{TipoPagina::NFe,         TipoPagina::CTe,    TipoPagina::NFSe,
                                   TipoPagina::Romaneio,    TipoPagina::OrdemCompra, TipoPagina::Viagem,
                                   TipoPagina::MDFe,        TipoPagina::DFe};

// The page lists in the order in which the page in use is looked for.
constexpr std::array kOrdemQueryPagina{TipoPagina::NFe,    TipoPagina::Romaneio, TipoPagina::OrdemCompra,
                                       TipoPagina::CTe,    TipoPagina::Viagem,   TipoPagina::NFSe,
                                       TipoPagina::MDFe,   TipoPagina::DFe};

const QString kNotaEntrada = QStringLiteral("Ex_F_Nota_Entrada_Novo");

// The enum's own value is the position in m_paginas and in the constructor's list of tabs, so a
// new page type has to fit both arrays.
size_t indice(TipoPagina tipo)
{
    return size_t(tipo);
}

} // namespace

// The order matters: criaControles comes before everything that uses a control, the pages need
// their tabs, and FormCreate runs last, once the signals are connected and the queries have their
// SQL.
MolduraEdoc::MolduraEdoc(const QString& nome, ServicosVizinhos servicos_, QWidget* parent)
    : TF_Single_Form5(parent), servicos(std::move(servicos_)), TimerAtualizaStatus(new QTimer(this)),
      Q_Parametros(new db::Query(this)), Q_ParametrosVendas(new db::Query(this)),
      TimerStandBy(new QTimer(this)), m_clienteManager(new ClienteManagerEdoc(this))
{
    setObjectName(nome);
    setWindowTitle(QStringLiteral("Gerenciador e-Doc"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    criaControles();
    m_delegateModo = new ComboModoDelegate(comboModo);
    comboModo->setItemDelegate(m_delegateModo);
    m_listaModos = std::make_unique<ComboModoQt>(*comboModo);
    const std::array abas{TabSheetNFe,         TabSheetCTe,    TabSheetNFSe, TabSheetRomaneio,
                          TabSheetOrdemCompra, TabSheetViagem, TabSheetMDFe, TabSheetDFe};
    // The tabs are picked by the enum's value, so their array has to follow the declaration order
    // of TipoPagina. A tab out of place would bind a page to another document's tab.
    for (TipoPagina tipo : kOrdemPaginas)
        m_paginas[indice(tipo)] = std::make_unique<PaginaEdoc>(*this, tipo, abas[indice(tipo)]);

    Q_Parametros->setObjectName(QStringLiteral("Q_Parametros"));
    Q_Parametros->setSqlText(sqlParametrosEdoc());
    // Hooked to the query and not to its callers, so the logo and layout paths are refreshed
    // whichever routine opens the parameters.
    Q_Parametros->afterOpen = [this](db::DataSet&) { Q_ParametrosAfterOpen(); };
    Q_ParametrosVendas->setObjectName(QStringLiteral("Q_ParametrosVendas"));
    Q_ParametrosVendas->setSqlText(sqlParametrosVendas());

    TimerAtualizaStatus->setObjectName(QStringLiteral("TimerAtualizaStatus"));
    // 180000 ms makes the status refresh come every three minutes, counted from construction and
    // not from the first showing. TimerStandBy gets an interval of one minute but is not started
    // here.
    TimerAtualizaStatus->setInterval(180000);
    TimerAtualizaStatus->start();
    TimerStandBy->setObjectName(QStringLiteral("TimerStandBy"));
    TimerStandBy->setInterval(60000);

    conectaControles();
    criaMenuChaveAcesso();
    setMinimumSize(1000, 680);
    resize(1024, 720);
    FormCreate();
}

// Defined here because deleting through the unique_ptr members needs the complete page and combo
// types, which the includes above provide.
MolduraEdoc::~MolduraEdoc() = default;

void MolduraEdoc::conectaControles()
{
    ui::connectGuarded(btnEnvia, &QPushButton::clicked, this, &MolduraEdoc::btnEnviaClick);
    ui::connectGuarded(btnResolve, &QPushButton::clicked, this, &MolduraEdoc::btnResolveClick);
    ui::connectGuarded(btnCancela, &QPushButton::clicked, this, &MolduraEdoc::btnCancelaClick);
    ui::connectGuarded(btnReenvia, &QPushButton::clicked, this, &MolduraEdoc::btnReenviaClick);
    ui::connectGuarded(btnInutiliza, &QPushButton::clicked, this, &MolduraEdoc::btnInutilizaClick);
    ui::connectGuarded(btnExporta, &QPushButton::clicked, this, &MolduraEdoc::btnExportaClick);
    ui::connectGuarded(btnImprime, &QPushButton::clicked, this, &MolduraEdoc::btnImprimeClick);
    ui::connectGuarded(btnPreview, &QPushButton::clicked, this, &MolduraEdoc::btnPreviewClick);
    ui::connectGuarded(btnEncerra, &QPushButton::clicked, this, &MolduraEdoc::btnEncerraClick);
    ui::connectGuarded(btnInserirCondutor, &QPushButton::clicked, this, &MolduraEdoc::btnInserirCondutorClick);
    ui::connectGuarded(btnExportaRomaneioExcel, &QPushButton::clicked, this,
                       &MolduraEdoc::btnExportaRomaneioExcelClick);
    ui::connectGuarded(btnAtualizaStatus, &QPushButton::clicked, this, &MolduraEdoc::btnAtualizaStatusClick);
    ui::connectGuarded(btnDocumentos, &QPushButton::clicked, this, &MolduraEdoc::btnDocumentosClick);
    ui::connectGuarded(BtnCertificados, &QPushButton::clicked, this, &MolduraEdoc::BtnCertificadosClick);
    ui::connectGuarded(BtnMonitoramento, &QPushButton::clicked, this, &MolduraEdoc::BtnMonitoramentoClick);
    ui::connectGuarded(btnTermoCompromisso, &QPushButton::clicked, this, &MolduraEdoc::btnTermoCompromissoClick);
    conectaImpressao();
    ui::connectGuarded(b_SelecionarTodos, &QPushButton::clicked, this, &MolduraEdoc::b_SelecionarTodosClick);
    ui::connectGuarded(b_DesmarcarTodos, &QPushButton::clicked, this, &MolduraEdoc::b_DesmarcarTodosClick);
    ui::connectGuarded(b_InverterSelecao, &QPushButton::clicked, this, &MolduraEdoc::b_InverterSelecaoClick);
    ui::connectGuarded(btnContingencia, &QPushButton::clicked, this, &MolduraEdoc::btnContingenciaClick);
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, &MolduraEdoc::PageControl1Change);
    ui::connectGuarded(TimerAtualizaStatus, &QTimer::timeout, this, &MolduraEdoc::TimerAtualizaStatusTimer);
    ui::connectGuarded(TimerStandBy, &QTimer::timeout, this, &MolduraEdoc::TimerStandByTimer);
    // QComboBox emits activated for a choice made by the user and not for an index set by code, so
    // filling the list or selecting the stored printer does not count as a choice.
    ui::connectGuarded(cmbImpressoras, &QComboBox::activated, this, &MolduraEdoc::cmbImpressorasCloseUp);
    // A chosen entry: first the check of a marked entry, then the question of the switch (unless
    // the entry was refused and the previous one put back).
    ui::connectGuarded(comboModo, &QComboBox::activated, this, [this](int escolhida) {
        comboModoChange();
        if (comboModo->currentIndex() == escolhida)
            comboModoCloseUp();
    });
}

void MolduraEdoc::FormCreate()
{
    vParametroDataFaturamento = 0;
    vDataFaturamento.clear();
    vCodigoEmpresa = 0;
    // The received-document tab stays hidden until abrirPagina is asked for that page.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetDFe), false);

    const QStringList impressoras = report::installedPrinters();
    cmbImpressoras->addItems(impressoras);
    // The blank entry goes after the real printers, and only when there are some; without an
    // installed printer the list stays empty.
    if (!impressoras.isEmpty())
        cmbImpressoras->addItem(QString());

    // The list has to be filled before the stored name is looked for in it.
    FNomeImpressora = desktop::IniFile(arquivoEdocIni()).readString(QStringLiteral("NFe"), QStringLiteral("Printer"));
    selecionarImpressoraConfigurada();
}

// The printer chosen is this user's setting for the next sessions too: it stays in the user's
// configuration folder, not in the temporary folder, which is the process's own.
QString MolduraEdoc::arquivoEdocIni() const
{
    return QDir(frame::userConfigFolder()).filePath(QStringLiteral("eDOC.ini"));
}

// Adjusts the window each time it is shown, after abrirPagina has loaded the page, since the
// visible buttons depend on the rows in the lists. The base class runs first so that these
// settings come after its own.
void MolduraEdoc::FormShow()
{
    TF_Single_Form5::FormShow();
    pnlAlerta->hide();
    pnlAlerta->setEnabled(false);
    btnAtualizaStatus->setFocus();
    consultarModoOperacaoServidor();

    // An imported supplier note leaves the method early, so none of the visibility and contingency
    // set-up below runs for it. Any other note from the entry screen goes on as usual.
    if (vIdentificador == kNotaEntrada) {
        const db::DataSet* recebidos = pagina(TipoPagina::DFe).queryPrincipal();
        const db::Field* importada =
            recebidos && recebidos->active() ? recebidos->findField(QStringLiteral("Importada")) : nullptr;
        if (importada && !recebidos->isEmpty() && importada->asInteger() == 1) {
            GroupBoxEdoc->hide();
            // Only the note's printing and XML are offered: no extras, no operations' caption.
            GroupBoxExtras->hide();
            GroupBoxOperacoes->setTitle(QString());
            return;
        }
    }

    // True only when the note page's current row has "A" in both ORIGEM and SITUACAO. A closed or
    // empty list, or a query without either column, leaves it false and the certificates button
    // hidden.
    bool notaPropriaAutorizada = false;
    if (const db::DataSet* notas = pagina(TipoPagina::NFe).queryPrincipal();
        notas && notas->active() && !notas->isEmpty()) {
        const db::Field* origem = notas->findField(QStringLiteral("ORIGEM"));
        const db::Field* situacao = notas->findField(QStringLiteral("SITUACAO"));
        notaPropriaAutorizada = origem && situacao && origem->asString() == QLatin1String("A") &&
                                situacao->asString() == QLatin1String("A");
    }
    BtnCertificados->setVisible(paginaAtiva(TipoPagina::NFe) && notaPropriaAutorizada);
    const TipoPagina ativa = paginaAtiva().tipo();
    btnDocumentos->setVisible(ativa == TipoPagina::NFe || ativa == TipoPagina::Romaneio ||
                              ativa == TipoPagina::Viagem || ativa == TipoPagina::CTe || ativa == TipoPagina::NFSe);
    btnTermoCompromisso->setVisible(ativa == TipoPagina::Romaneio);
    // The trips are the load lists of notes: on the CT-e, trip and MDF-e pages the selection holds
    // other documents, whose ids would name unrelated notes.
    BtnMonitoramento->setVisible(utilizaSistemaMonitoramento && paginaDeNotas(ativa));

    // The missing EPEC interval is a warning: the rest of the showing goes on.
    try {
        HabilitarControleContingenciaEPEC(true);
    } catch (const platform::Abort&) {
        // Its warning was shown.
    }
    // Read only after HabilitarControleContingenciaEPEC has run, so that the indicators are set
    // from the mode the combo holds at that point.
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    TrataIndicadoresContingencia(forma);
    // The permission belongs to a company, and without a listed document there is none to ask
    // about.
    if (retornaQueryPagina())
        aplicarPermissaoFSDA(::verificarPermiteContingenciaFSDA(codigoEmpresaPagina()));
}

void MolduraEdoc::FormClose()
{
    RichProgresso->clear();
}

void MolduraEdoc::closeEvent(QCloseEvent* event)
{
    ui::runGuarded([this] { FormClose(); });
    TF_Single_Form5::closeEvent(event);
}

// --- pages ------------------------------------------------------------------------------------

PaginaEdoc& MolduraEdoc::pagina(TipoPagina tipo) const
{
    return *m_paginas[indice(tipo)];
}

// Takes ownership of the new page and destroys the previous one, so a reference obtained from
// pagina(tipo) before this call is no longer valid. Null must not be passed, because pagina
// dereferences the entry unchecked.
void MolduraEdoc::definirPagina(TipoPagina tipo, PaginaEdoc* nova)
{
    m_paginas[indice(tipo)].reset(nova);
}

// Matches the current tab widget against each page's tab. When no page owns it, the NF-e page is
// returned, so callers get a usable reference in every case.
PaginaEdoc& MolduraEdoc::paginaAtiva() const
{
    QWidget* atual = PageControl1->currentWidget();
    for (const auto& p : m_paginas)
        if (p->aba() == atual)
            return *p;
    return pagina(TipoPagina::NFe);
}

// Stricter than the version without a parameter: the tab must be current and also visible, so a
// hidden tab that is still the current widget does not count.
bool MolduraEdoc::paginaAtiva(TipoPagina tipo) const
{
    return PageControl1->currentWidget() == pagina(tipo).aba() && abaVisivel(tipo);
}

bool MolduraEdoc::abaVisivel(TipoPagina tipo) const
{
    return PageControl1->isTabVisible(PageControl1->indexOf(pagina(tipo).aba()));
}

void MolduraEdoc::exibirAba(TipoPagina tipo)
{
    PageControl1->setTabVisible(PageControl1->indexOf(pagina(tipo).aba()), true);
}

// Returns false when the page refuses to open, and the window is then not shown. Otherwise it
// blocks in the modal loop and returns true after the window closes. In both cases the scope guard
// calls aoFechar on the way out.
bool MolduraEdoc::abrirPagina(TipoPagina tipo, int id)
{
    {
        // Hiding tabs can change the current one, and each change would reach PageControl1Change
        // and activate pages that are not loaded yet. The blocker ends with this scope, so later
        // tab changes by the user are handled normally.
        const QSignalBlocker semTroca(PageControl1);
        for (TipoPagina t : kOrdemPaginas)
            PageControl1->setTabVisible(PageControl1->indexOf(pagina(t).aba()), t == tipo);
        PageControl1->setCurrentWidget(pagina(tipo).aba());
    }
    // The page's own end of the showing (its key lists, its flags), whatever happened.
    const auto fim = qScopeGuard([this, tipo] { pagina(tipo).aoFechar(); });
    if (!pagina(tipo).abrir(id))
        return false;
    // The cancellation group belongs to the own note's page; a received note never shows it.
    if (tipo == TipoPagina::NFe && pagina(tipo).queryPrincipal())
        GroupCancelamento->exibirNota(*pagina(tipo).queryPrincipal());
    else
        GroupCancelamento->setVisible(false);
    prepararPainelPagina(tipo);
    ui::showModal(*this);
    return true;
}

// Takes the company from the current row of the list in use; 0 means that no page has a document
// listed.
double MolduraEdoc::codigoEmpresaPagina() const
{
    const db::DataSet* lista = retornaQueryPagina();
    return lista ? lista->fieldByName(QStringLiteral("codigo_empresa")).asFloat() : 0;
}

void MolduraEdoc::PageControl1Change()
{
    paginaAtiva().aoAtivar();
}

// The trip tab appears beside the page in use only when the loading reports success. It is never
// hidden here, so a tab shown for an earlier load stays.
void MolduraEdoc::habilitaEdoc_Nfe_Cte(int sequencial_romaneio)
{
    if (pagina(TipoPagina::Viagem).carregarCTeRomaneio(sequencial_romaneio))
        exibirAba(TipoPagina::Viagem);
}

void MolduraEdoc::exibirRomaneioEmVista(int sequencial_romaneio)
{
    habilitaEdoc_Nfe_Cte(sequencial_romaneio);
    // The MDF-e page can be replaced through definirPagina. One that is not a PaginaMDFeBase lacks
    // this routine, and the cast then gives null and the step is skipped.
    if (auto* mdfe = dynamic_cast<PaginaMDFeBase*>(&pagina(TipoPagina::MDFe)))
        mdfe->exibirMDFeRomaneioViagem(sequencial_romaneio, 0);
}

// --- IImplementsEdoc --------------------------------------------------------------------------

void MolduraEdoc::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                   int pCodigoEmpresa)
{
    // Only stored here. controlarDataFaturamentoRomaneio uses the values on the next send, resolve
    // or cancel, and ignores them unless the parameter is 1.
    vParametroDataFaturamento = pParametroDataFaturamento;
    vDataFaturamento = pDataFaturamento;
    vCodigoEmpresa = pCodigoEmpresa;
}

void MolduraEdoc::gerenciarRomaneio()
{
    abrirPagina(TipoPagina::Romaneio, 0);
}

void MolduraEdoc::gerenciarCTe()
{
    abrirPagina(TipoPagina::CTe, 0);
}

void MolduraEdoc::gerenciarMDFe()
{
    abrirPagina(TipoPagina::MDFe, 0);
}

void MolduraEdoc::gerenciarViagem()
{
    abrirPagina(TipoPagina::Viagem, 0);
}

void MolduraEdoc::gerenciarNFSe(int id_nota_fiscal)
{
    abrirPagina(TipoPagina::NFSe, id_nota_fiscal);
}

void MolduraEdoc::gerenciarOrdemCompra(int id_ordem_compra)
{
    abrirPagina(TipoPagina::OrdemCompra, id_ordem_compra);
}

TNFe MolduraEdoc::gerenciarNFe(int id_nota_fiscal)
{
    // The entry-note screen hands over notes imported from a supplier's document: those open on the
    // received-document page.
    if (vIdentificador == QLatin1String("Ex_F_Nota_Entrada_Novo") && abrirPagina(TipoPagina::DFe, id_nota_fiscal))
        return pagina(TipoPagina::DFe).resultadoNFe();
    // Also reached by the entry-note screen when the received-document page did not open: the same
    // id is then tried as an own note. If this page refuses too, the caller gets a default TNFe.
    if (!abrirPagina(TipoPagina::NFe, id_nota_fiscal))
        return {};
    // abrirPagina has already run aoFechar by now, so a page has to keep its result beyond its own
    // closing.
    return pagina(TipoPagina::NFe).resultadoNFe();
}

void MolduraEdoc::fncSetIdentificador(const QString& pIdentificador)
{
    vIdentificador = pIdentificador;
}

void MolduraEdoc::fncSetEmitenteCTe(double pEmitente)
{
    FEmitente_CTe = pEmitente;
}

db::Query* MolduraEdoc::selecionarNFe()
{
    // The notes of the page on display: the romaneio's or the purchase order's ticks, else the note.
    for (const TipoPagina tipo : {TipoPagina::Romaneio, TipoPagina::OrdemCompra})
        if (paginaAtiva(tipo))
            return pagina(tipo).selecionar();
    return pagina(TipoPagina::NFe).selecionar();
}

db::Query* MolduraEdoc::selecionarCTe()
{
    // The CT-e page's ticks while it is on display, the trip page's otherwise.
    return pagina(paginaAtiva(TipoPagina::CTe) ? TipoPagina::CTe : TipoPagina::Viagem).selecionar();
}

db::Query* MolduraEdoc::selecionarMDFe()
{
    return pagina(TipoPagina::MDFe).selecionar();
}

// --- log, reply checks, buttons ---------------------------------------------------------------

void MolduraEdoc::exibirLog(const QString& texto, const QColor& cor)
{
    ui::appendLogLine(*RichProgresso, texto, cor);
    if (RichProgresso->isVisible() && RichProgresso->isEnabled())
        RichProgresso->setFocus();
    // Only lines in the failure colour raise the dialog, and only for country 5860; elsewhere the
    // failure is seen in the log alone. Choosing the colour of a line therefore also decides
    // whether the user is interrupted.
    if (!texto.isEmpty() && cor == cor::falha() && codigoPaisEmpresa() == 5860)
        ui::warning(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro "
                                   "retornado.\r") +
                    texto);
    // Lets the new line be painted in the middle of a long operation. It also lets waiting clicks
    // through, and the counter in executarOperacao is what turns those away.
    QCoreApplication::processEvents();
}

void MolduraEdoc::limparLog()
{
    RichProgresso->clear();
}

void MolduraEdoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                          TOrigemEnvio_Log Origem_Envio_log)
{
    m_clienteManager->setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log);
}

// Sets two groups of buttons: the operations follow habilitar, while the extras also stay on with
// manterExtras. With habilitar false and manterExtras true, sending is off but the documents
// button works. A lock in m_bloqueios overrides both arguments and turns everything here off.
void MolduraEdoc::habilitarBotoesOperacao(bool habilitar, bool manterExtras)
{
    const bool livre = m_bloqueios == 0;
    const bool operacoes = habilitar && livre;
    const bool extras = (habilitar || manterExtras) && livre;
    for (QPushButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta,
                           btnInutiliza, btnEncerra, btnInserirCondutor})
        b->setEnabled(operacoes);
    // The status button has a block of its own, so releasing the operations does not release it
    // while m_statusBloqueado is set.
    btnAtualizaStatus->setEnabled(operacoes && !m_statusBloqueado);
    for (TipoPagina tipo : {TipoPagina::Romaneio, TipoPagina::OrdemCompra})
        if (QAbstractButton* observacao = pagina(tipo).botaoObservacao())
            observacao->setEnabled(extras);
    for (QPushButton* b : {btnDocumentos, btnTermoCompromisso, btnComprovante})
        b->setEnabled(extras);
}

void MolduraEdoc::aplicarBloqueio()
{
    const bool livre = m_bloqueios == 0;
    // While the communication-failure panel shows, the action buttons stay as it left them.
    const bool falha = !pnlStatusComunicacaoManager->isHidden();
    // With no lock and the failure panel up this is the call (false, true): operations off, extras
    // on. With a lock held the extras go off too, whatever the panel says. The panel is tested
    // with isHidden because isVisible is also false while the window itself is not shown.
    habilitarBotoesOperacao(livre && !falha, falha);
    for (QWidget* w : {static_cast<QWidget*>(b_SelecionarTodos), static_cast<QWidget*>(b_DesmarcarTodos),
                       static_cast<QWidget*>(b_InverterSelecao), static_cast<QWidget*>(comboModo)})
        w->setEnabled(livre);
}

// Counts and does not just switch, so locks can nest: two calls with true and one with false leave
// the counter at 1 and the controls disabled. Each true needs exactly one matching false, since an
// extra false would make the counter negative and the controls would not come back.
void MolduraEdoc::travarOperacoes(bool travar)
{
    m_bloqueios += travar ? 1 : -1;
    aplicarBloqueio();
}

// Runs the action under the lock. When another operation is running, the call returns without a
// message and the action is dropped, not queued.
void MolduraEdoc::executarOperacao(const std::function<void()>& acao)
{
    if (m_bloqueios > 0)
        return;
    travarOperacoes(true);
    // Created right after the lock is taken, so the controls come back even when the action
    // throws.
    const auto destrava = qScopeGuard([this] { travarOperacoes(false); });
    acao();
}

void MolduraEdoc::exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo)
{
    ::exibirRetornoDocumento(*this, retorno, prefixo);
}

void MolduraEdoc::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs)
{
    ::Registra_Log_Retorno(form, action, obs);
}

int MolduraEdoc::codigoPaisEmpresa() const
{
    // A negative value means not read yet. The setting is read once per window, and a text that is
    // not a number becomes 0, which is kept as well.
    if (m_codigoPais < 0)
        m_codigoPais = BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt();
    return m_codigoPais;
}

void MolduraEdoc::exibirBotao(BotaoManager botao, bool visivel)
{
    controleDoBotao(botao)->setVisible(visivel);
}

void MolduraEdoc::habilitarBotao(BotaoManager botao, bool habilitado)
{
    // While an operation runs, its lock decides; the page's choice waits for the next tick.
    if (m_bloqueios > 0)
        return;
    controleDoBotao(botao)->setEnabled(habilitado);
}

// Maps the pages' button names to the real controls. The type is QWidget because Selecao stands
// for a whole panel, whose state extends to the buttons in it. A new BotaoManager value needs its
// case here, as the callers use the result without testing it for null.
QWidget* MolduraEdoc::controleDoBotao(BotaoManager botao) const
{
    QWidget* controle = nullptr;
    switch (botao) {
    case BotaoManager::Selecao:
        controle = Panel4;
        break;
    case BotaoManager::ExportaRomaneio:
        controle = btnExportaRomaneioExcel;
        break;
    case BotaoManager::Envia:
        controle = btnEnvia;
        break;
    case BotaoManager::Resolve:
        controle = btnResolve;
        break;
    case BotaoManager::Cancela:
        controle = btnCancela;
        break;
    case BotaoManager::Reenvia:
        controle = btnReenvia;
        break;
    case BotaoManager::Exporta:
        controle = btnExporta;
        break;
    case BotaoManager::Inutiliza:
        controle = btnInutiliza;
        break;
    case BotaoManager::Encerra:
        controle = btnEncerra;
        break;
    case BotaoManager::InserirCondutor:
        controle = btnInserirCondutor;
        break;
    case BotaoManager::Preview:
        controle = btnPreview;
        break;
    case BotaoManager::Imprime:
        controle = btnImprime;
        break;
    case BotaoManager::Documentos:
        controle = btnDocumentos;
        break;
    case BotaoManager::Certificados:
        controle = BtnCertificados;
        break;
    case BotaoManager::Comprovante:
        controle = btnComprovante;
        break;
    case BotaoManager::TermoCompromisso:
        controle = btnTermoCompromisso;
        break;
    }
    return controle;
}

void MolduraEdoc::definirDocumentoImpresso(const QString& nome)
{
    LblDanfeDacte->setText(nome);
    // The box of the printed document's buttons is named after the document it prints.
    GroupBoxDanfe->setTitle(nome);
}

// --- the buttons --------------------------------------------------------------------------------

void MolduraEdoc::btnEnviaClick()
{
    // The billing date and the process check come before the lock: if either throws, the click
    // ends with nothing sent and no control disabled.
    controlarDataFaturamentoRomaneio();
    verificarControleProcesso(BotaoManager::Envia);
    executarOperacao([this] {
        enviarFacade();
        // Tests whether the load page's tab is visible, not whether it is the current one. A load
        // sent from the trip tab opened beside it therefore still gets its carrier e-mail and
        // dispatch files.
        if (abaVisivel(TipoPagina::Romaneio)) {
            pagina(TipoPagina::Romaneio).EnviarEmailTransportadora();
            pagina(TipoPagina::Romaneio).enviarArquivosExpedicao();
        }
    });
}

void MolduraEdoc::btnResolveClick()
{
    controlarDataFaturamentoRomaneio();
    verificarControleProcesso(BotaoManager::Resolve);
    executarOperacao([this] { resolverFacade(); });
}

void MolduraEdoc::btnCancelaClick()
{
    controlarDataFaturamentoRomaneio();
    verificarControleProcesso(BotaoManager::Cancela);
    executarOperacao([this] { cancelarFacade(); });
}

void MolduraEdoc::btnReenviaClick()
{
    executarOperacao([this] {
        reenviarEmailFacade();
        if (abaVisivel(TipoPagina::Romaneio)) {
            pagina(TipoPagina::Romaneio).EnviarEmailTransportadora();
            pagina(TipoPagina::Romaneio).enviarArquivosExpedicao();
        }
    });
}

void MolduraEdoc::btnInutilizaClick()
{
    RichProgresso->clear();
    executarOperacao([this] { inutilizarFacade(); });
}

void MolduraEdoc::btnExportaClick()
{
    executarOperacao([this] { exportarXmlFacade(); });
}

void MolduraEdoc::btnImprimeClick()
{
    executarOperacao([this] { imprimeFacade(); });
}

void MolduraEdoc::btnPreviewClick()
{
    executarOperacao([this] { previewFacade(); });
}

void MolduraEdoc::btnEncerraClick()
{
    executarOperacao([this] { encerrarFacade(); });
}

void MolduraEdoc::btnInserirCondutorClick()
{
    // Goes straight to the MDF-e page, whichever tab is current.
    executarOperacao([this] { pagina(TipoPagina::MDFe).incluirCondutor(); });
}

void MolduraEdoc::btnExportaRomaneioExcelClick()
{
    // Exports the load page's list even if another tab is on display. Nothing happens when the
    // list is closed or empty, or when the page's grid is not a ui::DBGrid.
    const db::DataSet* romaneios = pagina(TipoPagina::Romaneio).queryPrincipal();
    auto* grade = qobject_cast<ui::DBGrid*>(pagina(TipoPagina::Romaneio).grade());
    if (romaneios && romaneios->active() && !romaneios->isEmpty() && grade)
        ExportaGridExcel(*grade);
}

ServicosVizinhos MolduraEdoc::servicosBoletos()
{
    // The slip steps of the documents button are the notes' own (the account's remittance kind,
    // the bank-slip API's registration, the slip set-up's approval) unless the installation gives
    // others.
    ServicosVizinhos vizinhos = servicos;
    // Works on a copy, so the defaults filled in here are not stored in servicos. They capture
    // this and must not outlive the window.
    if (!vizinhos.tipoRemessaBoleto)
        vizinhos.tipoRemessaBoleto = [this] {
            BoletosNotas boletos(paginaBoletosNotas(*this));
            const QString tipo = boletos.retornaTipoRemessa();
            // The type is read before the queries behind it are closed, and is returned as a plain
            // text that no longer depends on them.
            boletos.fecharConsultasPlugBoleto();
            return tipo;
        };
    if (!vizinhos.registrarBoletosApi)
        vizinhos.registrarBoletosApi = [this] { BoletosNotas(paginaBoletosNotas(*this)).registrarBoletosPlugBoleto(*this); };
    if (!vizinhos.boletosHomologados)
        vizinhos.boletosHomologados = [] { return verificarHomologacaoBoletosNotas(); };
    return vizinhos;
}

void MolduraEdoc::btnDocumentosClick()
{
    // Kept in a variable because the two ways of locking below run the same work. The active page
    // is looked up when it runs, not when the lambda is created.
    const std::function<void()> documentos = [this] {
        PaginaEdoc& pagina = paginaAtiva();
        const TipoPagina tipo = pagina.tipo();
        // The NFS-e page's invoices are notes too: their duplicates and slips go the notes' way.
        if (tipo == TipoPagina::NFe || tipo == TipoPagina::Romaneio || tipo == TipoPagina::OrdemCompra ||
            tipo == TipoPagina::NFSe) {
            // A page without a selection returns null, and then no dialog opens.
            if (db::Query* selecao = pagina.selecionar())
                imprimirDocumentosNotas(*selecao, servicosBoletos(), this);
        } else if (auto* documentosCTe = dynamic_cast<IGerenciadorDocumentosCTe*>(this);
                   documentosCTe && (tipo == TipoPagina::CTe || tipo == TipoPagina::Viagem || tipo == TipoPagina::MDFe)) {
            db::Query* selecao = nullptr;
            try {
                selecao = selecionarCTe();
            } catch (const std::exception&) {
                // No CT-e selection: the dialog opens all the same and offers nothing of it.
            }
            imprimirDocumentosCTe(selecao, *documentosCTe, this);
            // Runs after the dialog has closed, also when the selection failed and the dialog was
            // opened with a null one.
            documentosCTe->geraNotaEntradaCartaFrete();
        } else {
            pagina.documentos();
        }
    };
    // A company of country 5860 prints its notes on forms: the print panel's controls are what the
    // papers lock, and they are given back however the run ends.
    if (codigoPaisEmpresa() == 5860) {
        // This path does not go through executarOperacao, so it has to test for a running
        // operation itself.
        if (operacaoEmAndamento())
            return;
        habilitaControlesImpressao(false, false);
        const auto habilitar = qScopeGuard([this] { habilitaControlesImpressao(true, false); });
        documentos();
    } else {
        executarOperacao(documentos);
    }
}

void MolduraEdoc::BtnCertificadosClick()
{
    if (db::Query* selecao = paginaAtiva().selecionar())
        imprimirCertificadosNotas(*selecao, this);
}

void MolduraEdoc::btnAtualizaStatusClick()
{
    executarOperacao([this] { atualizarStatusFacade(); });
}

void MolduraEdoc::b_SelecionarTodosClick()
{
    paginaAtiva().selecionarTodos();
}

void MolduraEdoc::b_DesmarcarTodosClick()
{
    paginaAtiva().desmarcarTodos();
}

void MolduraEdoc::b_InverterSelecaoClick()
{
    paginaAtiva().inverterSelecao();
}

void MolduraEdoc::controlarDataFaturamentoRomaneio()
{
    // Any parameter value other than 1 leaves the billing date alone, including the 0 set by
    // FormCreate.
    if (vParametroDataFaturamento == 1)
        pagina(TipoPagina::Romaneio).controlarDataFaturamento(vDataFaturamento, vCodigoEmpresa);
}

void MolduraEdoc::enviarFacade()
{
    paginaAtiva().enviar();
}

void MolduraEdoc::resolverFacade()
{
    paginaAtiva().resolver();
}

void MolduraEdoc::cancelarFacade()
{
    paginaAtiva().cancelar();
    // dadosCancelamento.cancelar tells that the cancellation was confirmed; on the other pages the
    // group is left as it was.
    if (dadosCancelamento.cancelar && paginaAtiva(TipoPagina::NFe)) {
        if (const db::DataSet* nota = pagina(TipoPagina::NFe).queryPrincipal(); nota && nota->active())
            GroupCancelamento->exibirNota(*nota);
        // exibirNota hides the group unless the row already reads "C". The list is not reloaded
        // here, so the row may still have its former status, and this line shows the group all the
        // same.
        GroupCancelamento->setVisible(true);
    }
}

void MolduraEdoc::reenviarEmailFacade()
{
    paginaAtiva().reenviarEmail();
}

void MolduraEdoc::inutilizarFacade()
{
    paginaAtiva().inutilizar();
}

void MolduraEdoc::abrirInutilizacao(double tipo)
{
    // An installation that brings its own dialog replaces the standard one completely, and
    // receives the same type.
    if (servicos.abrirInutilizacao) {
        servicos.abrirInutilizacao(*this, tipo);
        return;
    }
    // The type is set on the class before the dialog is constructed, so it is already in place
    // when the constructor runs.
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(tipo);
    TF_Inutilizacao_eDoc dialogo(this);
    ui::showModal(dialogo);
}

void MolduraEdoc::exportarXmlFacade()
{
    paginaAtiva().exportarXml();
}

void MolduraEdoc::imprimeFacade()
{
    paginaAtiva().imprimir();
}

void MolduraEdoc::previewFacade()
{
    paginaAtiva().preview();
}

void MolduraEdoc::encerrarFacade()
{
    paginaAtiva().encerrar();
}

// --- shared page routines ---------------------------------------------------------------------

void MolduraEdoc::obterFormaEmissao(TFormaEmissao& forma) const
{
    // Both the position and the text of the chosen mode go into the conversion, so changing the
    // combo's entries means checking formaEmissaoNFe as well.
    forma = formaEmissaoNFe(comboModo->currentIndex(), comboModo->currentText());
}

void MolduraEdoc::obterMotivoContingencia(QString& motivo) const
{
    motivo = motivoContingencia();
}

QString MolduraEdoc::motivoContingencia() const
{
    // Without a chosen entry the index is -1 and the reason is empty.
    return ComboBoxMotivoContingencia->currentIndex() < 0 ? QString() : ComboBoxMotivoContingencia->currentText();
}

QString MolduraEdoc::ambiente() const
{
    return lblAmbiente->text();
}

IComboModo& MolduraEdoc::listaModos()
{
    return *m_listaModos;
}

// Returns the first list that is open and has rows, in the order of kOrdemQueryPagina. With a load
// and its trip both loaded, the load's list is returned even while the trip tab is current. Null
// means that no page has a document, and the callers have to test for it.
db::DataSet* MolduraEdoc::retornaQueryPagina() const
{
    for (TipoPagina tipo : kOrdemQueryPagina) {
        // Received documents count only when the entry-note screen opened the manager.
        if (tipo == TipoPagina::DFe && vIdentificador != kNotaEntrada)
            continue;
        db::DataSet* lista = pagina(tipo).queryPrincipal();
        if (lista && lista->active() && !lista->isEmpty())
            return lista;
    }
    return nullptr;
}

// Copies the number, series and access key now in the database into the given query's current row
// and into the same note's row in the page's list, which saves reopening either. A note not found
// leaves both untouched.
void MolduraEdoc::atualizarNumeroNota(db::DataSet& query)
{
    const double id = query.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    db::Query nota;
    nota.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL "
                                   "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id);
    nota.open();
    if (nota.isEmpty())
        return;
    const auto copiar = [&nota](db::DataSet& destino) {
        destino.edit();
        // Columns missing from the destination are skipped, so lists with different columns can
        // share this copy.
        for (const char* campo : {"NUMERO_DOCUMENTO", "SERIE", "CHAVE_ACESSO"})
            if (db::Field* f = destino.findField(QString::fromLatin1(campo)))
                f->setValue(nota.fieldByName(QString::fromLatin1(campo)).value());
        destino.post();
    };
    // The comparison with &query avoids writing the same row twice when the caller passes the
    // page's own list. When it is another list, locate leaves that list positioned on the note.
    if (db::DataSet* pagina = retornaQueryPagina(); pagina && pagina != &query && pagina->active()) {
        const db::Field* chave = pagina->findField(QStringLiteral("ID_NOTA_FISCAL"));
        if (chave && pagina->locate(QStringLiteral("ID_NOTA_FISCAL"), id))
            copiar(*pagina);
    }
    copiar(query);
    QCoreApplication::processEvents();
}

// Reopens both parameter queries for the company of the listed document. Throws when nothing is
// listed, before either query is touched, so the earlier parameters stay open.
void MolduraEdoc::recarregarParametros()
{
    const db::DataSet* lista = retornaQueryPagina();
    if (!lista)
        throw platform::Error(QStringLiteral("Nenhum documento listado no Gerenciador e-Doc: não foi possível "
                                             "identificar a empresa dos parâmetros."));
    const double empresa = lista->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    // The query is closed first so that the new company code takes effect on opening; that opening
    // also refreshes the logo and layout paths.
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_Parametros->open();
    // The sales parameters follow the same company: the receipts, the printed notes and the
    // "Monitoramento" button read them.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_ParametrosVendas->open();
    // A company without a sales parameter row counts as not using the monitoring.
    utilizaSistemaMonitoramento =
        !Q_ParametrosVendas->isEmpty() &&
        Q_ParametrosVendas->fieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() == 1;
}

void MolduraEdoc::BtnMonitoramentoClick()
{
    // The state is tested before the question, so a hidden or disabled button does not even ask.
    if (!BtnMonitoramento->isEnabled() || !BtnMonitoramento->isVisible() ||
        ui::confirmation(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?")) != ui::Button::Yes)
        return;
    executarOperacao([this] {
        // The returned query is not used: the call is made for the selection it leaves behind, so
        // it has to come before the sending.
        paginaAtiva().selecionar();
        enviarXmlMonitoramentoViagem(servicos.integracaoMonitoramento, codigoEmpresaPagina(), *this);
    });
}

// The variant that does not throw for lack of documents: it returns false instead. Parameters
// already open are kept as they are, even if the listed company has changed; recarregarParametros
// is the one that reads them again.
bool MolduraEdoc::abrirParametrosSeFechado()
{
    if (Q_Parametros->active())
        return true;
    if (!retornaQueryPagina())
        return false;
    recarregarParametros();
    return true;
}

// Reloads the list in use and ticks again the notes of the given selection, since reopening the
// query loses the ticks. The selection has to be a separate dataset, because it is walked while
// the list is searched and edited.
void MolduraEdoc::remarcarSelecao(db::DataSet& selecao)
{
    try {
        db::DataSet* lista = retornaQueryPagina();
        if (!lista)
            return;
        // The owner is found by comparing the query pointers, so that the page can be told of each
        // row ticked again.
        PaginaEdoc* dona = nullptr;
        for (const auto& p : m_paginas)
            if (p->queryPrincipal() == lista)
                dona = p.get();
        lista->close();
        lista->open();
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            const QVariant id = selecao.fieldByName(QStringLiteral("id_nota_fiscal")).value();
            // A note that no longer appears in the reloaded list is passed over and the others are
            // still ticked.
            if (!lista->locate(QStringLiteral("id_nota_fiscal"), id))
                continue;
            lista->edit();
            lista->fieldByName(QStringLiteral("sel")).setAsInteger(1);
            lista->post();
            if (dona)
                dona->linhaRemarcada(*lista);
            // Only the note page feeds the group. With several cancelled notes, the last one
            // ticked is what stays on display.
            if (dona == &pagina(TipoPagina::NFe) &&
                lista->fieldByName(QStringLiteral("situacao")).asString() == QLatin1String("C"))
                GroupCancelamento->exibirNota(*lista);
        }
    } catch (const std::exception& e) {
        // A failure here ends the remarking but not the caller's work. It is logged in the
        // progress colour, not in the failure colour that makes exibirLog open its dialog.
        exibirLog(platform::messageOf(e), cor::progresso());
    }
}

void MolduraEdoc::Q_ParametrosAfterOpen()
{
    // Runs on each opening of Q_Parametros, so both paths change together with the company.
    Caminho_Logo = Q_Parametros->fieldByName(QStringLiteral("arquivo_logo")).asString();
    Caminho_RTM = Q_Parametros->fieldByName(QStringLiteral("arquivo_rtm")).asString();
}

} // namespace edoc
