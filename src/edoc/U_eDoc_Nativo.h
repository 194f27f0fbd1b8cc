#pragma once

#include "edoc/edoc_pagina.h"
#include "edoc/edoc_servicos.h"
#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/paineis_manager.h"
#include "forms/C_Form5.h"
#include "platform/kit/componentes.h"

#include <QColor>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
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
class PaginaMDFe;
} // namespace edoc

// The kit-mode document manager, "Gerenciador e-Doc": one window with a page per document kind, the
// operation buttons that act on the ticked documents of the page on display, the progress log, and
// the service-status and issue-mode panel. The factory creates it (with its three kit components)
// and an IImplementsEdoc operation opens it on the page of its call.
//
// The form is the frame: each common button hands its work to the page on display (edoc::PaginaEdoc)
// while every operation button is locked; what is not a widget lives in edoc_core, whose routines
// reach the form's controls through the panel interfaces it implements.
class TF_eDoc_Nativo : public TF_Single_Form5,
                       public IImplementsEdoc,
                       public IExibirLog,
                       public IPainelStatusServico,
                       public IContingenciaManager,
                       public IPainelCertificado,
                       public IPainelFalhaComunicacao
{
    Q_OBJECT
public:
    explicit TF_eDoc_Nativo(edoc::ServicosVizinhos servicos = {}, QWidget* parent = nullptr);
    ~TF_eDoc_Nativo() override;

    // Pages.
    QTabWidget* PageControl1;
    QWidget* TabSheetNFe;
    QWidget* TabSheetCTe;
    QWidget* TabSheetNFSe;
    QWidget* TabSheetRomaneio;
    QWidget* TabSheetOrdemCompra;
    QWidget* TabSheetViagem;
    QWidget* TabSheetMDFe;
    QWidget* TabSheetDFe;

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
    QGroupBox* GroupBoxExtras;
    QPushButton* btnDocumentos;
    QPushButton* BtnCertificados;
    QPushButton* btnComprovante;
    QPushButton* BtnMonitoramento;
    QPushButton* btnTermoCompromisso;

    // Certificate expiry (top) and the EPEC alert.
    QFrame* pnlVerificaCertificado;
    QLabel* lblInfoCertificado;
    QLabel* lblInfoDataCertificado;
    QFrame* pnlAlerta;
    QPushButton* btnContingencia;
    QLabel* lblTextoDocumentosPendentes;

    // Progress log and manager panel.
    QGroupBox* GroupBoxProgresso;
    QTextEdit* RichProgresso;
    QGroupBox* GroupBoxEdoc;
    QLabel* lblAmbiente;
    QLabel* lblSefaz;
    QLabel* Label22; // names the contingency service whose situation lblScan shows
    QLabel* lblScan;
    QComboBox* comboModo;
    QPushButton* btnAtualizaStatus;
    QGroupBox* GroupBoxMotivoContingencia;
    QComboBox* ComboBoxMotivoContingencia;
    QComboBox* cmbImpressoras;
    QFrame* pnlStatusComunicacaoManager;
    QPlainTextEdit* MemoMensagemFalhaComunicacao;

    QTimer* TimerAtualizaStatus;
    QTimer* TimerStandBy;

    // The company's fiscal-document parameters (for `codigo_empresa`).
    db::Query* Q_Parametros;
    // The retained ICMS-ST control rows of the load list's current outbound note.
    db::Query* Q_VerificaControle;
    // The slip titles of the NF-e and romaneio pages, and the notes and receivables they read.
    db::Query* Q_ParametrosPlugBoleto;
    db::Query* Q_NotasPlugBoleto;
    db::Query* Q_NotaSaidaPlugBoleto;
    // The company's sales parameters the cancellation dialog reads.
    db::Query* Q_ParametrosVendas;

    // The kit components, configured by the factory.
    kit::IKitNFe* spdNFe;
    kit::IKitCTe* spdCTe;
    kit::IKitMDFe* spdMDFe;

    // Fields of the frame.
    int FIntervaloConsultaSefaz = 5000; // ms between receipt queries of an NF-e batch
    int FNumeroTentativas = 2;          // receipt queries of an NF-e batch
    QString FNomeImpressora;            // printer of the documents ("eDOC.ini")
    QString FSQLPlugBoleto;
    QString Caminho_Logo;
    QString Caminho_RTM;
    int vParametroDataFaturamento = 0;
    QString vDataFaturamento;
    int vCodigoEmpresa = 0;
    QString vIdentificador;
    double FEmitente_CTe = 0;
    bool utilizaSistemaMonitoramento = false;
    bool vPermiteContigenciaFSDA = true;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool V_ExistGuiaRecolhimento = false;
    // The database component of the point-of-sale connection that the host provides.
    QString conexaoPontoVenda = QStringLiteral("Data_Base");

    // Work of neighbouring parts, connected when they join the manager.
    edoc::ServicosVizinhos servicos;

    // The fiscal-document server's client (the HTTP client, its address and its reply delimiter),
    // loaded by setarParametrosEDocNFCe.
    ClienteManagerEdoc& clienteManager() const { return *m_clienteManager; }
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);

    // The pages.
    edoc::PaginaEdoc& pagina(edoc::TipoPagina tipo) const;
    // Puts a kind's own page in place of the one the frame holds (the form owns it).
    void definirPagina(edoc::TipoPagina tipo, edoc::PaginaEdoc* pagina);
    // The page on display.
    edoc::PaginaEdoc& paginaAtiva() const;
    bool paginaAtiva(edoc::TipoPagina tipo) const;
    bool abaVisivel(edoc::TipoPagina tipo) const;

    // IImplementsEdoc.
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override;
    void gerenciarViagem() override;
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    TNFe gerenciarNFe(int id_nota_fiscal) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    db::Query* selecionarNFe() override;
    db::Query* selecionarCTe() override;
    db::Query* selecionarMDFe() override;

    // The MDF-e page's work that the other pages and the companion dialogs call.
    edoc::PaginaMDFe* paginaMDFe() const; // none while another kind of page stands in its place
    bool paginaMDFeAtiva() const;
    bool documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal);
    void exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem);

    // The progress log: one line (black progress, green success, red failure; coloured lines
    // bold), the window kept alive. With CODIGO_PAIS_EMPRESA 5860 a red line also pops up.
    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black)) override;
    void limparLog() override;
    // Raises when a reply reports an exception, split on the server's delimiter (the client's).
    void validaException(const QString& retorno) const;
    bool validaExceptionSemRetornarExcecao(const QString& retorno) const;
    // Enables or locks the operation buttons; with manterExtras the observation, documents,
    // commitment-term and receipt buttons stay enabled. While an operation runs, they stay locked
    // until it ends.
    void habilitarBotoesOperacao(bool habilitar, bool manterExtras);
    void exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo);
    void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
    QAbstractItemView* gridAtiva() const;
    void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);

    // The cancellation data of the last "Cancela", filled by the dialog's notification.
    TDadosCancelamento dadosCancelamento;
    // The dialog's notification: copies its answers when `sender` is the cancellation dialog.
    void InformacoesDoCancelamento(QObject* sender);
    // The shared part of a cancellation: the sales parameters of `codigoEmpresa`, the cancellation
    // data emptied, and the cancellation dialog over `selecaoNFe` (none: only the justification is
    // asked) shown and released; gives what it answered.
    TDadosCancelamento solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa);

    // Follow-up work of the romaneio page: the carriers' e-mail of the notes of `notas` and the
    // trip-monitoring pass (through the logistics subsystem, servicos.monitoramentoViagem).
    void EnviarEmailTransportadora(db::DataSet& notas);
    void integrarMonitoramentoViagem();

    // Shared page routines.
    void obterFormaEmissao(TFormaEmissao& forma) const;
    void obterMotivoContingencia(QString& motivo) const;
    void aplicarFormaEmissaoNFe(TNFe& nota);
    db::DataSet* retornaQueryPagina() const;
    void recarregarParametros();
    void remarcarSelecao(db::DataSet& selecao);

    // Service status, issue modes and contingency.
    void carregarMotivosContingencia(const QString& motivos);
    void setarModoNFe(const QString& modo);
    void setarModoMDFe(const QString& modo);
    void setarFormaEmissaoNFe(int id_nota, int forma_emissao);
    void atualizarStatusMDFe();
    void atualizarStatusCTe();
    void atualizarStatusServicoNFe();
    void consultarStatusServicoMDFe();
    void consultarStatusServicoNFe();
    void consultarStatusServicoCTe();
    void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
    void HabilitarControleContingenciaEPEC(bool Habilitar);
    QString validarStatus(const QString& retorno);
    void validarModo(const QString& retorno);
    // The page set-up of the company's issue modes: FS-DA offered as a plain entry or greyed.
    void aplicarPermissaoFSDA(bool permite);

    // Issue-mode lists by kind and the CT-e mode switch.
    void carregarModosEmissaoCTe();
    void carregarModosEmissaoNFe();
    TFormaEmissao obterFormaEmissaoCTe() const;
    void alterarModoEmissaoCTe(const QString& modo);
    void desabilitarItemModo(QComboBox* combo, int indice, bool desabilitar);
    // Empty in the kit-mode manager (the server-mode manager asks its server).
    void consultarModoOperacaoServidor() {}

    // Certificate expiry ("nfe", "cte", "mdfe", "nfse"), the failure panel and the server's modes.
    void VerificaVencimentoCertificado(const QString& tipo);
    bool verificarCertificadoVencido(const QString& texto);
    void exibirFalhaComunicacao(bool visivel, const QString& texto);
    void retornaModoCTe(QString& result);
    void buscarNumeracaoAutomatica(const QString& tipo, QString& valor);

    // Manager utilities.
    QDateTime fDataServidor() const;
    QDateTime ServerDate() const;
    QString GetNomeDiretorioTemp() const;
    void previewAbastecimentoViagem(bool p_imprimir);
    bool VerificaBO(int AID_NFe) const;
    bool semTitulosEmAberto() const;
    bool cteTemRecebimento(double id_cte) const;
    bool buscarEmpresaModeloMDFe(double id_mdfe, double& empresa, QString& modelo) const;

    // Printer choice and model codes.
    void selecionarImpressoraConfigurada();
    void gravarImpressoraEdoc();
    void modeloDocumentoCupom(QString& codigo, double id_cupom);

    // Facades of the common buttons: the page on display does the work.
    void enviarFacade();
    void resolverFacade();
    void cancelarFacade();
    void reenviarEmailFacade();
    void inutilizarFacade();
    void exportarXmlFacade();
    void imprimeFacade();
    void previewFacade();
    void encerrarFacade();
    void atualizarStatusFacade();
    // What the service status query answered, or that it failed, as lines of the log.
    void registrarStatusServico();
    void alterarModoEmissaoFacade();
    void controlarDataFaturamentoRomaneio();

    // Event handlers.
    void btnEnviaClick();
    void btnResolveClick();
    void btnCancelaClick();
    void btnReenviaClick();
    void btnInutilizaClick();
    void btnExportaClick();
    void btnImprimeClick();
    void btnPreviewClick();
    void btnEncerraClick();
    void btnInserirCondutorClick();
    void btnExportaRomaneioExcelClick();
    void btnAtualizaStatusClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void PageControl1Change();
    void comboModoChange();
    void comboModoCloseUp();
    void TimerAtualizaStatusTimer();
    void TimerStandByTimer();
    void btnContingenciaClick();
    void cmbImpressorasCloseUp();
    void Q_ParametrosAfterOpen();
    void Visi();
    void Q_VerificaControleBeforeOpen();

    // The panels the manager's routines fill (edoc_core/paineis_manager.h).
    void setLabel22(const QString& texto) override;
    void setLblSefaz(const QString& texto) override;
    void setLblScan(const QString& texto) override;
    bool btnAtualizaStatusHabilitado() const override { return !m_statusBloqueado; }
    void setBtnAtualizaStatusHabilitado(bool habilitado) override { definirStatusBloqueado(!habilitado); }
    void iniciarTimerAtualizaStatus() override;
    void aguardarCertificadoValido(std::function<QDateTime()> vencimento) override;
    void setGroupBoxMotivoContingenciaVisivel(bool visivel) override;
    void limparMotivoContingencia() override;
    void setLblAmbiente(const QString& texto) override;
    void setLblInfoCertificado(const QString& texto) override;
    void setLblInfoDataCertificado(const QString& data) override;
    void destacarDataCertificado() override;
    void setPainelFalhaComunicacao(bool visivel, const ApresentacaoFalha& apresentacao) override;
    void setCaixasManagerVisiveis(bool visiveis) override;
    void habilitarBotoesAcao(bool habilitar) override;

    // Milliseconds of one minute of the EPEC watch interval (tests shorten it).
    void setMilissegundosPorMinuto(int ms) { m_msPorMinuto = ms; }
    // Whether an operation is running.
    bool operacaoEmAndamento() const { return m_bloqueios > 0; }

protected:
    void FormCreate();
    void FormShow() override;
    void FormClose();
    void closeEvent(QCloseEvent* event) override;

private:
    void criaControles();
    void criaPaineis();
    void lerConfiguracaoNFe();
    QString arquivoEdocIni() const;
    // Shows only the page's tab, lets the page list its documents, prepares the panel for the
    // page's kind and shows the form modally.
    bool abrirPagina(edoc::TipoPagina tipo, int id);
    // The issue-mode list of the kind (with the company's FS-DA permission) and the certificate's
    // expiry warning.
    void prepararPainelPagina(edoc::TipoPagina tipo);
    // The company of the listed documents; 0 when no page lists any.
    double codigoEmpresaPagina() const;
    // Runs a button's work with every operation button locked, unlocking them afterwards, also after
    // a failure; a click while another operation runs does nothing.
    void executarOperacao(const std::function<void()>& acao);
    void aplicarBloqueio();
    // Opens Q_Parametros for the company of the listed documents when it is closed; false when no
    // page lists any.
    bool abrirParametrosSeFechado();
    int codigoPaisEmpresa() const;
    void definirStatusBloqueado(bool bloqueado);
    // Switches a kit component's mode and says so; a failed switch puts the previous mode back.
    void trocarModo(const QString& modo, const std::function<bool()>& trocar, const std::function<void()>& voltar,
                    const std::function<bool()>& emContingencia);

    std::array<std::unique_ptr<edoc::PaginaEdoc>, 8> m_paginas;
    std::unique_ptr<kit::IKitNFe> m_spdNFe;
    std::unique_ptr<kit::IKitCTe> m_spdCTe;
    std::unique_ptr<kit::IKitMDFe> m_spdMDFe;
    ClienteManagerEdoc* m_clienteManager;
    edoc::ComboModoDelegate* m_delegateModo = nullptr;
    int m_bloqueios = 0;
    bool m_statusBloqueado = false;
    // With an expired certificate the status button waits for a valid one: its kind's expiry.
    std::function<QDateTime()> m_vencimentoAguardado;
    int m_msPorMinuto = 60000;
    mutable int m_codigoPais = -1;
};

extern QPointer<TF_eDoc_Nativo> F_eDoc_Nativo;
