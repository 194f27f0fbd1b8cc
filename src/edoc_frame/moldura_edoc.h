#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/moldura_manager.h"
#include "edoc_core/paineis_manager.h"
#include "edoc_frame/edoc_servicos.h"
#include "forms/C_Form5.h"

#include <QColor>
#include <array>
#include <functional>
#include <memory>

class ComboModoQt;
class QAbstractItemView;
class QComboBox;
class QFrame;
class QGroupBox;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace edoc {

class ComboModoDelegate;
class GrupoCancelamento;
class PaginaCTeComum;
class PaginaEdoc;
class PainelImpressao;

// The frame both document managers share, "Gerenciador e-Doc": one window with a tab per document
// kind, the operation buttons that act on the ticked documents of the page on display, the progress
// log, and the service-status and issue-mode panel. Each common button runs its facade, which hands
// the work to the page on display (PaginaEdoc) while every operation button is locked.
//
// What differs between the kit-mode and the server-mode manager is a parameter of this class, not a
// copy: the form's name, and the work that asks the authority — the status refresh and the switch
// of the issue mode (the two facades below) and the set-up of a page's panel — which each manager
// gives through the kit or through the fiscal-document server. The pages reach the frame through
// IMolduraManager only; the routines without widgets (edoc_core) through the panel interfaces.
class MolduraEdoc : public TF_Single_Form5,
                    public IImplementsEdoc,
                    public IMolduraManager,
                    public IPainelCertificado,
                    public IPainelFalhaComunicacao
{
    Q_OBJECT
public:
    MolduraEdoc(const QString& nome, ServicosVizinhos servicos, QWidget* parent);
    ~MolduraEdoc() override;

    // The fiscal-document server's client (the HTTP client, its address and its reply delimiter),
    // loaded by setarParametrosEDocNFCe.
    ClienteManagerEdoc& clienteManager() override { return *m_clienteManager; }
    bool abaVisivel(TipoPagina tipo) const override;
    // IImplementsEdoc: each opening shows its page.
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override;
    void gerenciarViagem() override;
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    TNFe gerenciarNFe(int id_nota_fiscal) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    db::Query* selecionarNFe() override;
    db::Query* selecionarCTe() override;
    // The progress log: one line (black progress, green success, red failure; coloured lines
    // bold), the window kept alive. With CODIGO_PAIS_EMPRESA 5860 a red line also pops up.
    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black)) override;
    void limparLog() override;
    // Enables or locks the operation buttons; with manterExtras the observation, documents,
    // commitment-term and receipt buttons stay enabled. While an operation runs, they stay locked
    // until it ends.
    void habilitarBotoesOperacao(bool habilitar, bool manterExtras) override;
    void recarregarParametros() override;
    // Issue modes and contingency on the panel.
    void carregarMotivosContingencia(const QString& motivos) override;
    bool paginaAtiva(TipoPagina tipo) const override;

    // Work of neighbouring parts, connected when they join the manager.
    ServicosVizinhos servicos;

    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);

    // The pages.
    PaginaEdoc& pagina(TipoPagina tipo) const;
    // The page on display.
    PaginaEdoc& paginaAtiva() const;
    // Puts a kind's own page in place of the one the frame holds (the frame owns it).
    void definirPagina(TipoPagina tipo, PaginaEdoc* pagina);

    // What the pages, the managers' send steps and the host ask of the frame.
    void exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo);
    // One row of the ERP's database log; a failure is swallowed.
    void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
    // Shows the trip page when it has trip CT-e of the romaneio.
    void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);
    // The load list now under the romaneio page's cursor: its trip CT-e on the trip page (the trip
    // query stays open for the CT-e send's check), its manifests on the MDF-e page.
    void exibirRomaneioEmVista(int sequencial_romaneio);
    db::DataSet* retornaQueryPagina() const;
    // The note's number, series and key read again into the page's row and `query`'s current row.
    void atualizarNumeroNota(db::DataSet& query);
    void remarcarSelecao(db::DataSet& selecao);
    // A note printed on a form cancelled in the database after the cancellation dialog (both
    // managers' "Integral" and "Formulário" for a company that does not issue NF-e).
    void cancelarNotaImpressa(double id_nota_fiscal);

    // The fiscal-document server's CT-e mode ("NORMAL" or "CONTINGENCIA").
    void retornaModoCTe(QString& result);
    // The coupon's model code, read on the point-of-sale connection.
    void modeloDocumentoCupom(QString& codigo, double id_cupom);

    // Whether an operation is running.
    bool operacaoEmAndamento() const { return m_bloqueios > 0; }
    // Milliseconds of one minute of the EPEC watch interval (tests shorten it).
    void setMilissegundosPorMinuto(int ms) { m_msPorMinuto = ms; }

protected:
    // The pages' sheets, where each manager puts its own page.
    QWidget* TabSheetCTe;
    QWidget* TabSheetRomaneio;
    QWidget* TabSheetViagem;
    QWidget* TabSheetMDFe;
    QWidget* TabSheetNFe;
    QWidget* TabSheetNFSe;
    QWidget* TabSheetOrdemCompra;
    QWidget* TabSheetDFe;

    // The parts of the panel the managers fill on their own.
    QTextEdit* RichProgresso;
    QGroupBox* GroupBoxEdoc;
    QComboBox* comboModo;
    QTimer* TimerAtualizaStatus;

    // The company's fiscal-document parameters (for `codigo_empresa`).
    db::Query* Q_Parametros;
    // The company's sales parameters the cancellation dialog reads.
    db::Query* Q_ParametrosVendas;
    bool vPermiteContigenciaFSDA = true;
    // The database component of the point-of-sale connection that the host provides.
    QString conexaoPontoVenda = QStringLiteral("Data_Base");
    // The CT-e emitter entity the host chose.
    double FEmitente_CTe = 0;

    // The cancellation data of the last "Cancela", filled by the dialog's notification.
    TDadosCancelamento dadosCancelamento;
    TDadosCancelamento solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa) override;
    // The same for notes printed on forms: the dialog's `imprime` (1 "Formulário", 0 "Integral").
    TDadosCancelamento solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa, int imprime);
    // "Integral" (0) and "Formulário" (1): the manager's cancellation of printed notes.
    virtual void cancelarImpressao(int pImprime) = 0;
    // The print panel's buttons ("Formulário" only on the load-list page).
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);

    void setarFormaEmissaoNFe(int id_nota, int forma_emissao);
    void HabilitarControleContingenciaEPEC(bool Habilitar);
    // The status reply's labels and mode; `saltoCodigo` characters after "SCAN=" and "NORMAL=" are
    // skipped (lerStatusServidor).
    QString validarStatus(const QString& retorno, int saltoCodigo = 4);
    void validarModo(const QString& retorno);
    // The page set-up of the company's issue modes: FS-DA offered as a plain entry or greyed.
    void aplicarPermissaoFSDA(bool permite);
    // The failure panel and the server's modes.
    bool verificarCertificadoVencido(const QString& texto);

    // What the managers use of the issue mode and the server's numbering.
    void obterFormaEmissao(TFormaEmissao& forma) const;
    void buscarNumeracaoAutomatica(const QString& tipo, QString& valor);
    // "Comprovantes" (also the print panel's "Comprovante"): the delivery receipts and the stub list.
    virtual void btnComprovanteClick() = 0;
    // The status refresh and the mode switch: each manager asks the authority its own way.
    virtual void atualizarStatusFacade() = 0;
    virtual void alterarModoEmissaoFacade() = 0;
    // The access-key pop-up's item: copies the key of the document the page shows.
    void CopiarChaveAcesso1Click();

    void desabilitarItemModo(QComboBox* combo, int indice, bool desabilitar);
    // Asks the server for its operation mode; the kit-mode manager has no server to ask.
    virtual void consultarModoOperacaoServidor() {}
    void exibirFalhaComunicacao(bool visivel, const QString& texto);
    // On entering a notes page (NF-e, romaneio, purchase order, NFS-e): the print panel when the
    // listed company does not issue NF-e (UTILIZA_NFE not 1; never set counts as 1); the operations
    // on any other page.
    void prepararPainelImpressao(TipoPagina tipo);
    // After "Integral" or "Formulário": when the dialog confirmed the cancellation and the NF-e page
    // shows, the cancellation group without its protocol panel.
    void exibirCancelamentoNotaImpressa();
    // The printer the notes on forms print on: the user's preferred one.
    virtual QString impressoraNotasFormulario() const;
    // What the service status query answered, or that it failed, as lines of the log.
    void registrarStatusServico();
    // The fuel-supply orders of the trips behind the ticked CT-e, printed without a dialog (true)
    // or previewed with the operation buttons locked: what both managers answer the CT-e documents
    // dialog (IGerenciadorDocumentosCTe::previewAbastecimentoViagem).
    void imprimirAbastecimentoViagem(bool p_imprimir);

    // Parts of the frame's interfaces the managers also use on themselves.
    IComboModo& listaModos() override;
    QString ambiente() const override;
    bool btnAtualizaStatusHabilitado() const override { return !m_statusBloqueado; }
    void setBtnAtualizaStatusHabilitado(bool habilitado) override { definirStatusBloqueado(!habilitado); }
    void iniciarTimerAtualizaStatus() override;
    void setGroupBoxMotivoContingenciaVisivel(bool visivel) override;

    void FormCreate();
    void FormShow() override;
    // "Averbar Seguro" on the CT-e and trip pages (the manual endorsement of the ticked CT-e): each
    // click hands the page on display to `averbar`.
    void criarBotoesAverbarSeguro(const std::function<void(PaginaCTeComum&)>& averbar);
    void FormClose();
    void closeEvent(QCloseEvent* event) override;

    // The issue-mode list of the page's kind and the certificate's expiry warning, once the page
    // has listed its documents and before the form shows.
    virtual void prepararPainelPagina(TipoPagina tipo) = 0;
    // Before the work of "Envia", "Resolve" or "Cancela" (`botao`): a manager that cannot follow
    // the documents it would send refuses here, with its warning and a silent abort.
    virtual void verificarControleProcesso(BotaoManager /*botao*/) {}
    // The company of the listed documents; 0 when no page lists any.
    double codigoEmpresaPagina() const;
    int codigoPaisEmpresa() const;
    QString arquivoEdocIni() const;
    // Runs a button's work with every operation button locked, unlocking them afterwards, also after
    // a failure; a click while another operation runs does nothing.
    void executarOperacao(const std::function<void()>& acao);
    // Locks (true) or unlocks the operation buttons around work that is not a button's, such as a
    // preview on screen.
    void travarOperacoes(bool travar);
    // Opens Q_Parametros for the company of the listed documents when it is closed; false when no
    // page lists any.
    bool abrirParametrosSeFechado();
    // Switches a component's issue mode and says so; a failed switch puts the previous mode back.
    void trocarModo(const QString& modo, const std::function<bool()>& trocar, const std::function<void()>& voltar,
                    const std::function<bool()>& emContingencia);

private:
    // Parts of the interfaces nobody reaches through the frame's own type.
    void exibirAba(TipoPagina tipo) override;
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    db::Query* selecionarMDFe() override;
    void exibirMenuChaveAcesso() override { DBText4Click(); }

    // IMolduraManager: the pages reach the frame through it, not through the frame's type.
    IImplementsEdoc& gerenciador() override { return *this; }
    db::Query& parametros() override { return *Q_Parametros; }
    QString motivoContingencia() const override;
    QString impressora() const override { return FNomeImpressora; }
    void abrirInutilizacao(double tipo) override;
    void exibirBotao(BotaoManager botao, bool visivel) override;
    void habilitarBotao(BotaoManager botao, bool habilitado) override;
    void definirDocumentoImpresso(const QString& nome) override;

    // The panels the managers' routines fill (edoc_core/paineis_manager.h), through their
    // interfaces.
    void setNomeServicoContingencia(const QString& texto) override;
    void setLblSefaz(const QString& texto) override;
    void setLblScan(const QString& texto) override;
    void pararTimerAtualizaStatus() override;
    void aguardarCertificadoValido(std::function<QDateTime()> vencimento) override;
    void limparMotivoContingencia() override;
    void setLblAmbiente(const QString& texto) override;
    void setLblInfoCertificado(const QString& texto) override;
    void setLblInfoDataCertificado(const QString& data) override;
    void destacarDataCertificado() override;
    void setPainelFalhaComunicacao(bool visivel, const ApresentacaoFalha& apresentacao) override;
    void setCaixasManagerVisiveis(bool visiveis) override;
    void habilitarBotoesAcao(bool habilitar) override;

    // The frame's controls: the tests and the users reach them by their object names.
    QTabWidget* PageControl1;
    // The NF-e page's cancellation group (grupo_cancelamento.h).
    GrupoCancelamento* GroupCancelamento;

    // Selection buttons (top panel).
    QFrame* Panel4;
    QPushButton* b_SelecionarTodos;
    QPushButton* b_DesmarcarTodos;
    QPushButton* b_InverterSelecao;
    QPushButton* btnExportaRomaneioExcel;

    // Operation buttons (bottom panel).
    QGroupBox* GroupBoxOperacoes;
    QPushButton* btnEnvia;
    QPushButton* btnResolve;
    QPushButton* btnCancela;
    QPushButton* btnReenvia;
    QPushButton* btnExporta;
    QPushButton* btnInutiliza;
    QPushButton* btnEncerra;
    QPushButton* btnInserirCondutor; // hidden; the MDF-e page's driver inclusion
    QGroupBox* GroupBoxDanfe;
    QLabel* LblDanfeDacte;
    QPushButton* btnPreview;
    QPushButton* btnImprime;
    QPushButton* btnDocumentos;
    QPushButton* BtnCertificados;
    QPushButton* btnComprovante;
    QPushButton* BtnMonitoramento;
    QPushButton* btnTermoCompromisso;
    // The print panel of a company that prints its notes on forms, in place of the operations.
    PainelImpressao* Pnl_Impressao;

    // Certificate expiry (top) and the EPEC alert.
    QFrame* pnlVerificaCertificado;
    QLabel* lblInfoCertificado;
    QLabel* lblInfoDataCertificado;
    QFrame* pnlAlerta;
    QPushButton* btnContingencia;
    QLabel* lblTextoDocumentosPendentes;

    // Progress log and manager panel.
    QGroupBox* GroupBoxProgresso;
    QLabel* lblAmbiente;
    QLabel* lblSefaz;
    QLabel* Label22; // names the contingency service whose situation lblScan shows
    QLabel* lblScan;
    QPushButton* btnAtualizaStatus;
    QGroupBox* GroupBoxMotivoContingencia;
    QComboBox* ComboBoxMotivoContingencia;
    QComboBox* cmbImpressoras;
    QFrame* pnlStatusComunicacaoManager;
    QPlainTextEdit* MemoMensagemFalhaComunicacao;

    // The pop-up's item of the access-key texts: copies the key of the document the page shows.
    QAction* CopiarChaveAcesso1;
    QTimer* TimerStandBy;

    QString FNomeImpressora; // printer of the documents ("eDOC.ini")
    // The company's logo and report-layout files (from Q_Parametros).
    QString Caminho_Logo;
    QString Caminho_RTM;
    int vCodigoEmpresa = 0;
    QString vIdentificador;

    // Members only the frame itself uses.
    QGroupBox* GroupBoxExtras;
    // The pop-up of the access-key texts.
    QMenu* ppChaveAcesso;
    int vParametroDataFaturamento = 0;
    QString vDataFaturamento;
    bool utilizaSistemaMonitoramento = false;

    // The dialog's notification: copies its answers when `sender` is the cancellation dialog.
    void InformacoesDoCancelamento(QObject* sender);
    void obterMotivoContingencia(QString& motivo) const;
    void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
    // The print panel in place of the operation groups, the e-document group and the certificate
    // panel (a company that prints its notes on forms), or back; "Formulário" starts disabled.
    void exibirPainelImpressao(bool visivel);
    bool painelImpressaoVisivel() const { return m_painelImpressao; }
    void BtnCancelaIntegralClick() { cancelarImpressao(0); }
    void BtnCancelaFormularioClick() { cancelarImpressao(1); }
    void gravarImpressoraEdoc();
    void controlarDataFaturamentoRomaneio();

    // Facades of the common buttons the frame's own handlers run: the page on display does the work.
    void enviarFacade();
    void cancelarFacade();
    void reenviarEmailFacade();
    void inutilizarFacade();
    void exportarXmlFacade();
    void imprimeFacade();
    void previewFacade();
    void encerrarFacade();

    // Event handlers.
    void btnReenviaClick();
    void btnInutilizaClick();
    void btnExportaClick();
    void btnImprimeClick();
    void btnPreviewClick();
    void btnInserirCondutorClick();
    void btnExportaRomaneioExcelClick();
    // "Documentos" and "Certificados" (documentos_notas.h); on the CT-e, trip and MDF-e pages the
    // document-printing dialog when the manager prints freight letters and fuel reports
    // (IGerenciadorDocumentosCTe), else the page's own documents. Meanwhile the operation buttons
    // are locked, or, for a company of country 5860, the print panel's controls.
    void btnDocumentosClick();
    void BtnCertificadosClick();
    // "Monitoramento": the trip XML of the selected notes' load lists, after the user confirmed.
    void BtnMonitoramentoClick();
    // "Termo Compromisso": the commitment-term template of the company, previewed for the load
    // lists of the romaneio page's ticked notes.
    void btnTermoCompromissoClick();
    void btnAtualizaStatusClick();
    void comboModoChange();
    void btnContingenciaClick();
    void cmbImpressorasCloseUp();
    void Q_ParametrosAfterOpen();
    // The access-key texts' click: the pop-up at the mouse pointer; its item copies the key.
    void DBText4Click();

    // Shared page routines.
    // "Imprime" of the print panel: the selected notes on their category's layout, after the number
    // of the first is confirmed, on the user's printer; each printed note is marked "A".
    void btnImprimeNotaClick();
    // Printer choice.
    void selecionarImpressoraConfigurada();
    // The facade of "Resolve": the page on display does the work.
    void resolverFacade();
    void btnEnviaClick();
    void btnResolveClick();
    void btnCancelaClick();
    void btnEncerraClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void PageControl1Change();
    void comboModoCloseUp();
    void TimerAtualizaStatusTimer();
    void TimerStandByTimer();

    // The installation's neighbour services with the notes' own slip steps where it gives none.
    ServicosVizinhos servicosBoletos();
    QWidget* controleDoBotao(BotaoManager botao) const;
    void criaMenuChaveAcesso();
    void criaControles();
    void criaPaineis();
    void conectaControles();
    // The print panel's buttons and "Comprovantes" (moldura_edoc_documentos.cpp).
    void conectaImpressao();
    // Shows only the page's tab, lets the page list its documents, prepares the panel for the
    // page's kind and shows the form modally.
    bool abrirPagina(TipoPagina tipo, int id);
    void aplicarBloqueio();
    void definirStatusBloqueado(bool bloqueado);

    std::array<std::unique_ptr<PaginaEdoc>, 8> m_paginas;
    ClienteManagerEdoc* m_clienteManager;
    ComboModoDelegate* m_delegateModo = nullptr;
    std::unique_ptr<ComboModoQt> m_listaModos;
    int m_bloqueios = 0;
    bool m_statusBloqueado = false;
    // With an expired certificate the status button waits for a valid one: its kind's expiry.
    std::function<QDateTime()> m_vencimentoAguardado;
    int m_msPorMinuto = 60000;
    mutable int m_codigoPais = -1;
    bool m_painelImpressao = false;
};

} // namespace edoc
