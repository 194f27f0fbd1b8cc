#include "edoc/U_eDoc_Nativo.h"

#include "edoc/edoc_impressoras.h"
#include "edoc/edoc_modo_combo.h"
#include "edoc/edoc_pagina_mdfe.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/parametros_edoc.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"
#include "platform/kit/kit.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

QPointer<TF_eDoc_Nativo> F_eDoc_Nativo;

namespace {

using edoc::TipoPagina;

constexpr std::array kOrdemPaginas{TipoPagina::NFe,         TipoPagina::CTe,    TipoPagina::NFSe,
                                   TipoPagina::Romaneio,    TipoPagina::OrdemCompra, TipoPagina::Viagem,
                                   TipoPagina::MDFe,        TipoPagina::DFe};

// The page lists in the order in which the page in use is looked for.
constexpr std::array kOrdemQueryPagina{TipoPagina::NFe,    TipoPagina::Romaneio, TipoPagina::OrdemCompra,
                                       TipoPagina::CTe,    TipoPagina::Viagem,   TipoPagina::NFSe,
                                       TipoPagina::MDFe,   TipoPagina::DFe};

const QString kNotaEntrada = QStringLiteral("Ex_F_Nota_Entrada_Novo");

size_t indice(TipoPagina tipo)
{
    return size_t(tipo);
}

// One INI value read as a number: the default is written when the key is missing or empty, and a
// value that is not a number falls back to the default with a line in the log.
// A missing value gets its default written into the user's own copy of the file: the
// installation's is every user's and may be read-only.
int lerInteiroIni(const desktop::IniFile& ini, const QString& chave, int padrao, IExibirLog& log)
{
    const QString lido = ini.readString(QStringLiteral("NFe"), chave);
    if (lido.isEmpty()) {
        try {
            desktop::IniFile(frame::userConfigFile(QFileInfo(ini.fileName()).fileName()))
                .writeString(QStringLiteral("NFe"), chave, QString::number(padrao));
        } catch (const std::exception& e) {
            log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
        return padrao;
    }
    bool ok = false;
    const int valor = lido.toInt(&ok);
    if (ok)
        return valor;
    log.exibirLog(QStringLiteral("O valor \"%1\" de %2 em %3 não é um número: foi usado o padrão %4.")
                      .arg(lido, chave, QDir::toNativeSeparators(ini.fileName()))
                      .arg(padrao),
                  edoc::cor::falha());
    return padrao;
}

} // namespace

TF_eDoc_Nativo::TF_eDoc_Nativo(edoc::ServicosVizinhos servicos_, QWidget* parent)
    : TF_Single_Form5(parent), TimerAtualizaStatus(new QTimer(this)), TimerStandBy(new QTimer(this)),
      Q_Parametros(new db::Query(this)), Q_VerificaControle(new db::Query(this)),
      Q_ParametrosPlugBoleto(new db::Query(this)),
      Q_NotasPlugBoleto(new db::Query(this)), Q_NotaSaidaPlugBoleto(new db::Query(this)),
      servicos(std::move(servicos_)), m_spdNFe(kit::criarKitNFe()), m_spdCTe(kit::criarKitCTe()),
      m_spdMDFe(kit::criarKitMDFe()), m_clienteManager(new ClienteManagerEdoc(this))
{
    setObjectName(QStringLiteral("F_eDoc_Nativo"));
    setWindowTitle(QStringLiteral("Gerenciador e-Doc"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    spdNFe = m_spdNFe.get();
    spdCTe = m_spdCTe.get();
    spdMDFe = m_spdMDFe.get();

    criaControles();
    m_delegateModo = new edoc::ComboModoDelegate(comboModo);
    comboModo->setItemDelegate(m_delegateModo);
    const std::array abas{TabSheetNFe,         TabSheetCTe,    TabSheetNFSe, TabSheetRomaneio,
                          TabSheetOrdemCompra, TabSheetViagem, TabSheetMDFe, TabSheetDFe};
    for (TipoPagina tipo : kOrdemPaginas)
        m_paginas[indice(tipo)] = std::make_unique<edoc::PaginaEdoc>(*this, tipo, abas[indice(tipo)]);
    m_paginas[indice(TipoPagina::MDFe)] = std::make_unique<edoc::PaginaMDFe>(*this, TabSheetMDFe);

    Q_Parametros->setObjectName(QStringLiteral("Q_Parametros"));
    Q_Parametros->setSqlText(sqlParametrosEdoc());
    Q_Parametros->afterOpen = [this](db::DataSet&) { Q_ParametrosAfterOpen(); };
    Q_VerificaControle->setObjectName(QStringLiteral("Q_VerificaControle"));
    Q_VerificaControle->setSql(sqlVerificaControle());
    Q_VerificaControle->beforeOpen = [this](db::DataSet&) { Q_VerificaControleBeforeOpen(); };
    Q_ParametrosPlugBoleto->setObjectName(QStringLiteral("Q_ParametrosPlugBoleto"));
    Q_ParametrosPlugBoleto->beforeOpen = [this](db::DataSet&) { Visi(); };
    Q_NotasPlugBoleto->setObjectName(QStringLiteral("Q_NotasPlugBoleto"));
    Q_NotaSaidaPlugBoleto->setObjectName(QStringLiteral("Q_NotaSaidaPlugBoleto"));
    Q_ParametrosVendas = new db::Query(this);
    Q_ParametrosVendas->setObjectName(QStringLiteral("Q_ParametrosVendas"));
    Q_ParametrosVendas->setSqlText(sqlParametrosVendas());

    TimerAtualizaStatus->setObjectName(QStringLiteral("TimerAtualizaStatus"));
    TimerAtualizaStatus->setInterval(180000);
    TimerAtualizaStatus->start();
    TimerStandBy->setObjectName(QStringLiteral("TimerStandBy"));
    TimerStandBy->setInterval(60000);

    ui::connectGuarded(btnEnvia, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnEnviaClick);
    ui::connectGuarded(btnResolve, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnResolveClick);
    ui::connectGuarded(btnCancela, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnCancelaClick);
    ui::connectGuarded(btnReenvia, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnReenviaClick);
    ui::connectGuarded(btnInutiliza, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnInutilizaClick);
    ui::connectGuarded(btnExporta, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnExportaClick);
    ui::connectGuarded(btnImprime, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnImprimeClick);
    ui::connectGuarded(btnPreview, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnPreviewClick);
    ui::connectGuarded(btnEncerra, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnEncerraClick);
    ui::connectGuarded(btnInserirCondutor, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnInserirCondutorClick);
    ui::connectGuarded(btnExportaRomaneioExcel, &QPushButton::clicked, this,
                       &TF_eDoc_Nativo::btnExportaRomaneioExcelClick);
    ui::connectGuarded(btnAtualizaStatus, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnAtualizaStatusClick);
    ui::connectGuarded(b_SelecionarTodos, &QPushButton::clicked, this, &TF_eDoc_Nativo::b_SelecionarTodosClick);
    ui::connectGuarded(b_DesmarcarTodos, &QPushButton::clicked, this, &TF_eDoc_Nativo::b_DesmarcarTodosClick);
    ui::connectGuarded(b_InverterSelecao, &QPushButton::clicked, this, &TF_eDoc_Nativo::b_InverterSelecaoClick);
    ui::connectGuarded(btnContingencia, &QPushButton::clicked, this, &TF_eDoc_Nativo::btnContingenciaClick);
    ui::connectGuarded(PageControl1, &QTabWidget::currentChanged, this, &TF_eDoc_Nativo::PageControl1Change);
    ui::connectGuarded(TimerAtualizaStatus, &QTimer::timeout, this, &TF_eDoc_Nativo::TimerAtualizaStatusTimer);
    ui::connectGuarded(TimerStandBy, &QTimer::timeout, this, &TF_eDoc_Nativo::TimerStandByTimer);
    ui::connectGuarded(cmbImpressoras, &QComboBox::activated, this, &TF_eDoc_Nativo::cmbImpressorasCloseUp);
    // A chosen entry: first the check of a marked entry, then the question of the switch (unless
    // the entry was refused and the previous one put back).
    ui::connectGuarded(comboModo, &QComboBox::activated, this, [this](int escolhida) {
        comboModoChange();
        if (comboModo->currentIndex() == escolhida)
            comboModoCloseUp();
    });

    setMinimumSize(1000, 680);
    resize(1024, 720);
    FormCreate();
}

TF_eDoc_Nativo::~TF_eDoc_Nativo() = default;

void TF_eDoc_Nativo::FormCreate()
{
    FSQLPlugBoleto = Q_ParametrosPlugBoleto->sqlText();
    vParametroDataFaturamento = 0;
    vDataFaturamento.clear();
    vCodigoEmpresa = 0;
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetDFe), false);

    const QStringList impressoras = edoc::impressorasInstaladas();
    cmbImpressoras->addItems(impressoras);
    if (!impressoras.isEmpty())
        cmbImpressoras->addItem(QString());

    lerConfiguracaoNFe();
    FNomeImpressora = desktop::IniFile(arquivoEdocIni()).readString(QStringLiteral("NFe"), QStringLiteral("Printer"));
    selecionarImpressoraConfigurada();
}

void TF_eDoc_Nativo::lerConfiguracaoNFe()
{
    const desktop::IniFile ini(frame::configFile(QStringLiteral("nfeConfig.ini")));
    FIntervaloConsultaSefaz = lerInteiroIni(ini, QStringLiteral("IntervaloConsulta"), 5000, *this);
    FNumeroTentativas = lerInteiroIni(ini, QStringLiteral("NumeroTentativas"), 2, *this);
}

QString TF_eDoc_Nativo::arquivoEdocIni() const
{
    return GetNomeDiretorioTemp() + QStringLiteral("eDOC.ini");
}

void TF_eDoc_Nativo::FormShow()
{
    TF_Single_Form5::FormShow();
    pnlAlerta->hide();
    pnlAlerta->setEnabled(false);
    btnAtualizaStatus->setFocus();
    consultarModoOperacaoServidor();

    if (vIdentificador == kNotaEntrada) {
        const db::DataSet* recebidos = pagina(TipoPagina::DFe).queryPrincipal();
        const db::Field* importada =
            recebidos && recebidos->active() ? recebidos->findField(QStringLiteral("Importada")) : nullptr;
        if (importada && !recebidos->isEmpty() && importada->asInteger() == 1) {
            GroupBoxEdoc->hide();
            return;
        }
    }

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
    BtnMonitoramento->setVisible(utilizaSistemaMonitoramento);

    // The missing EPEC interval is a warning: the rest of the showing goes on.
    try {
        HabilitarControleContingenciaEPEC(true);
    } catch (const platform::Abort&) {
    }
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    TrataIndicadoresContingencia(forma);
    if (retornaQueryPagina())
        aplicarPermissaoFSDA(::verificarPermiteContingenciaFSDA(codigoEmpresaPagina()));
}

void TF_eDoc_Nativo::FormClose()
{
    RichProgresso->clear();
}

void TF_eDoc_Nativo::closeEvent(QCloseEvent* event)
{
    ui::runGuarded([this] { FormClose(); });
    TF_Single_Form5::closeEvent(event);
}

// --- pages ------------------------------------------------------------------------------------

edoc::PaginaEdoc& TF_eDoc_Nativo::pagina(TipoPagina tipo) const
{
    return *m_paginas[indice(tipo)];
}

void TF_eDoc_Nativo::definirPagina(TipoPagina tipo, edoc::PaginaEdoc* nova)
{
    m_paginas[indice(tipo)].reset(nova);
}

edoc::PaginaEdoc& TF_eDoc_Nativo::paginaAtiva() const
{
    QWidget* atual = PageControl1->currentWidget();
    for (const auto& p : m_paginas)
        if (p->aba() == atual)
            return *p;
    return pagina(TipoPagina::NFe);
}

bool TF_eDoc_Nativo::paginaAtiva(TipoPagina tipo) const
{
    return PageControl1->currentWidget() == pagina(tipo).aba() && abaVisivel(tipo);
}

bool TF_eDoc_Nativo::abaVisivel(TipoPagina tipo) const
{
    return PageControl1->isTabVisible(PageControl1->indexOf(pagina(tipo).aba()));
}

bool TF_eDoc_Nativo::abrirPagina(TipoPagina tipo, int id)
{
    {
        const QSignalBlocker semTroca(PageControl1);
        for (TipoPagina t : kOrdemPaginas)
            PageControl1->setTabVisible(PageControl1->indexOf(pagina(t).aba()), t == tipo);
        PageControl1->setCurrentWidget(pagina(tipo).aba());
    }
    if (!pagina(tipo).abrir(id))
        return false;
    prepararPainelPagina(tipo);
    ui::showModal(*this);
    return true;
}

void TF_eDoc_Nativo::prepararPainelPagina(TipoPagina tipo)
{
    QString certificado = QStringLiteral("nfe");
    switch (tipo) {
    case TipoPagina::CTe:
    case TipoPagina::Viagem:
        // The list marks FS-DA by the permission of the listed documents' company.
        if (retornaQueryPagina())
            aplicarPermissaoFSDA(::verificarPermiteContingenciaFSDA(codigoEmpresaPagina()));
        carregarModosEmissaoCTe();
        certificado = QStringLiteral("cte");
        break;
    case TipoPagina::NFe:
    case TipoPagina::Romaneio:
    case TipoPagina::OrdemCompra:
        carregarModosEmissaoNFe();
        break;
    case TipoPagina::MDFe:
        certificado = QStringLiteral("mdfe");
        break;
    case TipoPagina::NFSe:
        certificado = QStringLiteral("nfse");
        break;
    case TipoPagina::DFe:
        break;
    }
    VerificaVencimentoCertificado(certificado);
}

double TF_eDoc_Nativo::codigoEmpresaPagina() const
{
    const db::DataSet* lista = retornaQueryPagina();
    return lista ? lista->fieldByName(QStringLiteral("codigo_empresa")).asFloat() : 0;
}

void TF_eDoc_Nativo::PageControl1Change()
{
    paginaAtiva().aoAtivar();
}

// --- IImplementsEdoc --------------------------------------------------------------------------

void TF_eDoc_Nativo::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                      int pCodigoEmpresa)
{
    vParametroDataFaturamento = pParametroDataFaturamento;
    vDataFaturamento = pDataFaturamento;
    vCodigoEmpresa = pCodigoEmpresa;
}

void TF_eDoc_Nativo::gerenciarRomaneio()
{
    abrirPagina(TipoPagina::Romaneio, 0);
}

void TF_eDoc_Nativo::gerenciarCTe()
{
    abrirPagina(TipoPagina::CTe, 0);
}

void TF_eDoc_Nativo::gerenciarMDFe()
{
    abrirPagina(TipoPagina::MDFe, 0);
}

void TF_eDoc_Nativo::gerenciarViagem()
{
    abrirPagina(TipoPagina::Viagem, 0);
}

void TF_eDoc_Nativo::gerenciarNFSe(int id_nota_fiscal)
{
    abrirPagina(TipoPagina::NFSe, id_nota_fiscal);
}

void TF_eDoc_Nativo::gerenciarOrdemCompra(int id_ordem_compra)
{
    abrirPagina(TipoPagina::OrdemCompra, id_ordem_compra);
}

TNFe TF_eDoc_Nativo::gerenciarNFe(int id_nota_fiscal)
{
    abrirPagina(TipoPagina::NFe, id_nota_fiscal);
    return pagina(TipoPagina::NFe).resultadoNFe();
}

void TF_eDoc_Nativo::fncSetIdentificador(const QString& pIdentificador)
{
    vIdentificador = pIdentificador;
}

void TF_eDoc_Nativo::fncSetEmitenteCTe(double pEmitente)
{
    FEmitente_CTe = pEmitente;
}

db::Query* TF_eDoc_Nativo::selecionarNFe()
{
    return pagina(TipoPagina::NFe).selecionar();
}

db::Query* TF_eDoc_Nativo::selecionarCTe()
{
    return pagina(TipoPagina::CTe).selecionar();
}

db::Query* TF_eDoc_Nativo::selecionarMDFe()
{
    edoc::PaginaMDFe* mdfe = paginaMDFe();
    return mdfe ? mdfe->selecionarMDFe() : nullptr;
}

edoc::PaginaMDFe* TF_eDoc_Nativo::paginaMDFe() const
{
    return qobject_cast<edoc::PaginaMDFe*>(&pagina(TipoPagina::MDFe));
}

bool TF_eDoc_Nativo::paginaMDFeAtiva() const
{
    return paginaAtiva(TipoPagina::MDFe);
}

bool TF_eDoc_Nativo::documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal)
{
    edoc::PaginaMDFe* mdfe = paginaMDFe();
    return mdfe && mdfe->documentoEmMDFeAtivo(id_cte, id_nota_fiscal);
}

void TF_eDoc_Nativo::exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem)
{
    if (edoc::PaginaMDFe* mdfe = paginaMDFe())
        mdfe->exibirMDFeRomaneioViagem(sequencial_romaneio, id_cte_viagem);
}

// --- log, reply checks, buttons ---------------------------------------------------------------

void TF_eDoc_Nativo::exibirLog(const QString& texto, const QColor& cor)
{
    QTextCursor cursor(RichProgresso->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat formato;
    formato.setForeground(cor);
    formato.setFontWeight(cor == QColor(Qt::black) ? QFont::Normal : QFont::Bold);
    if (!RichProgresso->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), formato);
    cursor.insertText(texto, formato);
    RichProgresso->setTextCursor(cursor);
    RichProgresso->ensureCursorVisible();
    if (RichProgresso->isVisible() && RichProgresso->isEnabled())
        RichProgresso->setFocus();
    if (!texto.isEmpty() && cor == edoc::cor::falha() && codigoPaisEmpresa() == 5860)
        ui::warning(QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro "
                                   "retornado.\r") +
                    texto);
    QCoreApplication::processEvents();
}

void TF_eDoc_Nativo::validaException(const QString& retorno) const
{
    m_clienteManager->validaException(retorno);
}

bool TF_eDoc_Nativo::validaExceptionSemRetornarExcecao(const QString& retorno) const
{
    return m_clienteManager->validaExceptionSemRetornarExcecao(retorno);
}

void TF_eDoc_Nativo::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                             TOrigemEnvio_Log Origem_Envio_log)
{
    m_clienteManager->setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log);
}

void TF_eDoc_Nativo::habilitarBotoesOperacao(bool habilitar, bool manterExtras)
{
    const bool livre = m_bloqueios == 0;
    const bool operacoes = habilitar && livre;
    const bool extras = (habilitar || manterExtras) && livre;
    for (QPushButton* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta,
                           btnInutiliza, btnEncerra, btnInserirCondutor})
        b->setEnabled(operacoes);
    btnAtualizaStatus->setEnabled(operacoes && !m_statusBloqueado);
    for (TipoPagina tipo : {TipoPagina::Romaneio, TipoPagina::OrdemCompra})
        if (QAbstractButton* observacao = pagina(tipo).botaoObservacao())
            observacao->setEnabled(extras);
    for (QPushButton* b : {btnDocumentos, btnTermoCompromisso, btnComprovante})
        b->setEnabled(extras);
}

void TF_eDoc_Nativo::aplicarBloqueio()
{
    const bool livre = m_bloqueios == 0;
    // While the communication-failure panel shows, the action buttons stay as it left them.
    const bool falha = !pnlStatusComunicacaoManager->isHidden();
    habilitarBotoesOperacao(livre && !falha, falha);
    for (QWidget* w : {static_cast<QWidget*>(b_SelecionarTodos), static_cast<QWidget*>(b_DesmarcarTodos),
                       static_cast<QWidget*>(b_InverterSelecao), static_cast<QWidget*>(comboModo)})
        w->setEnabled(livre);
}

void TF_eDoc_Nativo::executarOperacao(const std::function<void()>& acao)
{
    if (m_bloqueios > 0)
        return;
    struct Bloqueio
    {
        TF_eDoc_Nativo& form;
        explicit Bloqueio(TF_eDoc_Nativo& f) : form(f)
        {
            ++form.m_bloqueios;
            form.aplicarBloqueio();
        }
        ~Bloqueio()
        {
            --form.m_bloqueios;
            form.aplicarBloqueio();
        }
    } bloqueio(*this);
    acao();
}

void TF_eDoc_Nativo::exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo)
{
    ::exibirRetornoDocumento(*this, retorno, prefixo);
}

void TF_eDoc_Nativo::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs)
{
    ::Registra_Log_Retorno(form, action, obs);
}

QAbstractItemView* TF_eDoc_Nativo::gridAtiva() const
{
    const TipoPagina ativa = paginaAtiva().tipo();
    return ativa == TipoPagina::OrdemCompra || ativa == TipoPagina::Romaneio ? paginaAtiva().grade() : nullptr;
}

void TF_eDoc_Nativo::habilitaEdoc_Nfe_Cte(int sequencial_romaneio)
{
    if (pagina(TipoPagina::Viagem).carregarCTeRomaneio(sequencial_romaneio))
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheetViagem), true);
}

int TF_eDoc_Nativo::codigoPaisEmpresa() const
{
    if (m_codigoPais < 0)
        m_codigoPais = BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt();
    return m_codigoPais;
}

void TF_eDoc_Nativo::btnEnviaClick()
{
    controlarDataFaturamentoRomaneio();
    executarOperacao([this] {
        enviarFacade();
        if (abaVisivel(TipoPagina::Romaneio)) {
            pagina(TipoPagina::Romaneio).EnviarEmailTransportadora();
            pagina(TipoPagina::Romaneio).enviarArquivosExpedicao();
        }
    });
}

void TF_eDoc_Nativo::btnResolveClick()
{
    controlarDataFaturamentoRomaneio();
    executarOperacao([this] { resolverFacade(); });
}

void TF_eDoc_Nativo::btnCancelaClick()
{
    controlarDataFaturamentoRomaneio();
    executarOperacao([this] { cancelarFacade(); });
}

void TF_eDoc_Nativo::btnReenviaClick()
{
    executarOperacao([this] {
        reenviarEmailFacade();
        if (abaVisivel(TipoPagina::Romaneio)) {
            pagina(TipoPagina::Romaneio).EnviarEmailTransportadora();
            pagina(TipoPagina::Romaneio).enviarArquivosExpedicao();
        }
    });
}

void TF_eDoc_Nativo::btnInutilizaClick()
{
    RichProgresso->clear();
    executarOperacao([this] { inutilizarFacade(); });
}

void TF_eDoc_Nativo::btnExportaClick()
{
    executarOperacao([this] { exportarXmlFacade(); });
}

void TF_eDoc_Nativo::btnImprimeClick()
{
    executarOperacao([this] { imprimeFacade(); });
}

void TF_eDoc_Nativo::btnPreviewClick()
{
    executarOperacao([this] { previewFacade(); });
}

void TF_eDoc_Nativo::btnEncerraClick()
{
    executarOperacao([this] { encerrarFacade(); });
}

void TF_eDoc_Nativo::btnAtualizaStatusClick()
{
    executarOperacao([this] { atualizarStatusFacade(); });
}

void TF_eDoc_Nativo::b_SelecionarTodosClick()
{
    paginaAtiva().selecionarTodos();
}

void TF_eDoc_Nativo::b_DesmarcarTodosClick()
{
    paginaAtiva().desmarcarTodos();
}

void TF_eDoc_Nativo::b_InverterSelecaoClick()
{
    paginaAtiva().inverterSelecao();
}

void TF_eDoc_Nativo::controlarDataFaturamentoRomaneio()
{
    if (vParametroDataFaturamento == 1)
        pagina(TipoPagina::Romaneio).controlarDataFaturamento(vDataFaturamento, vCodigoEmpresa);
}

void TF_eDoc_Nativo::enviarFacade()
{
    paginaAtiva().enviar();
}

void TF_eDoc_Nativo::resolverFacade()
{
    paginaAtiva().resolver();
}

void TF_eDoc_Nativo::cancelarFacade()
{
    paginaAtiva().cancelar();
}

void TF_eDoc_Nativo::reenviarEmailFacade()
{
    paginaAtiva().reenviarEmail();
}

void TF_eDoc_Nativo::inutilizarFacade()
{
    paginaAtiva().inutilizar();
}

void TF_eDoc_Nativo::exportarXmlFacade()
{
    paginaAtiva().exportarXml();
}

void TF_eDoc_Nativo::imprimeFacade()
{
    paginaAtiva().imprimir();
}

void TF_eDoc_Nativo::previewFacade()
{
    paginaAtiva().preview();
}

void TF_eDoc_Nativo::encerrarFacade()
{
    paginaAtiva().encerrar();
}

// --- shared page routines ---------------------------------------------------------------------

void TF_eDoc_Nativo::obterFormaEmissao(TFormaEmissao& forma) const
{
    forma = formaEmissaoNFe(comboModo->currentIndex(), comboModo->currentText());
}

void TF_eDoc_Nativo::obterMotivoContingencia(QString& motivo) const
{
    motivo = ComboBoxMotivoContingencia->currentIndex() < 0 ? QString() : ComboBoxMotivoContingencia->currentText();
}

void TF_eDoc_Nativo::aplicarFormaEmissaoNFe(TNFe& nota)
{
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    nota.descricaoFormaEmissao = forma.descricao;
    setarFormaEmissaoNFe(nota.id_nota, forma.codigo);
}

db::DataSet* TF_eDoc_Nativo::retornaQueryPagina() const
{
    for (TipoPagina tipo : kOrdemQueryPagina) {
        if (tipo == TipoPagina::DFe && vIdentificador != kNotaEntrada)
            continue;
        db::DataSet* lista = pagina(tipo).queryPrincipal();
        if (lista && lista->active() && !lista->isEmpty())
            return lista;
    }
    return nullptr;
}

void TF_eDoc_Nativo::recarregarParametros()
{
    const db::DataSet* lista = retornaQueryPagina();
    if (!lista)
        throw platform::Error(QStringLiteral("Nenhum documento listado no Gerenciador e-Doc: não foi possível "
                                             "identificar a empresa dos parâmetros."));
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("CODIGO_EMPRESA"))
        .setAsFloat(lista->fieldByName(QStringLiteral("codigo_empresa")).asFloat());
    Q_Parametros->open();
}

bool TF_eDoc_Nativo::abrirParametrosSeFechado()
{
    if (Q_Parametros->active())
        return true;
    if (!retornaQueryPagina())
        return false;
    recarregarParametros();
    return true;
}

void TF_eDoc_Nativo::remarcarSelecao(db::DataSet& selecao)
{
    try {
        db::DataSet* lista = retornaQueryPagina();
        if (!lista)
            return;
        edoc::PaginaEdoc* dona = nullptr;
        for (const auto& p : m_paginas)
            if (p->queryPrincipal() == lista)
                dona = p.get();
        lista->close();
        lista->open();
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            const QVariant id = selecao.fieldByName(QStringLiteral("id_nota_fiscal")).value();
            if (!lista->locate(QStringLiteral("id_nota_fiscal"), id))
                continue;
            lista->edit();
            lista->fieldByName(QStringLiteral("sel")).setAsInteger(1);
            lista->post();
            if (dona)
                dona->linhaRemarcada(*lista);
        }
    } catch (const std::exception& e) {
        exibirLog(platform::messageOf(e), edoc::cor::progresso());
    }
}

void TF_eDoc_Nativo::Q_ParametrosAfterOpen()
{
    Caminho_Logo = Q_Parametros->fieldByName(QStringLiteral("arquivo_logo")).asString();
    Caminho_RTM = Q_Parametros->fieldByName(QStringLiteral("arquivo_rtm")).asString();
}

void TF_eDoc_Nativo::Visi()
{
    const bool romaneio = paginaAtiva(TipoPagina::Romaneio);
    const bool notas = paginaAtiva(TipoPagina::NFe);
    if (!romaneio && !notas)
        return;
    // Each opening starts from the design-time text, so the order is never appended twice.
    Q_ParametrosPlugBoleto->setSqlText(FSQLPlugBoleto);
    const int chave = romaneio ? 9 : 10;
    db::Query& origem = romaneio ? *Q_NotasPlugBoleto : *Q_NotaSaidaPlugBoleto;
    const QString campo =
        romaneio ? QStringLiteral("sequencial_nota_saida") : QStringLiteral("SEQUENCIAL_TITULO_RECEBER");
    LimpaClausulaIn(chave);
    if (!origem.active())
        origem.open();
    for (origem.first(); !origem.eof(); origem.next())
        InsereClausulaIn(chave, origem.fieldByName(campo).asFloat());
    const QStringList blocos{QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")};
    Ativa_Desativa_BlocoSQL(*Q_ParametrosPlugBoleto, blocos, false);
    Ativa_Desativa_BlocoSQL(*Q_ParametrosPlugBoleto,
                            {romaneio ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
    Q_ParametrosPlugBoleto->addSql(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    Q_ParametrosPlugBoleto->paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    Q_ParametrosPlugBoleto->paramByName(QStringLiteral("DATA_BASE")).setAsDate(QDate::currentDate());
}
