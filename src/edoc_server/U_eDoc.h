#pragma once

#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_core/relatorios/carta_frete_banco.h"
#include "edoc_core/gerenciador_servidor.h"
#include "edoc_core/relatorios/relatorio_logotipo.h"
#include "edoc_core/nfe/contingencia_epec.h"
#include "edoc_frame/moldura_edoc.h"

#include <QPointer>
#include <functional>
#include <memory>

class PontoVendaEdoc;

namespace edoc {
class OperacoesCTeServidor;
class PaginaMDFeServidor;
class PreferenciaImpressoraServidor;
} // namespace edoc

// The server-mode document manager, "Gerenciador e-Doc" for a company whose MENSAGEIRO is "M": the
// shared frame (edoc::MolduraEdoc) whose pages work through the fiscal-document server's client.
// Through the server it reads the current issue mode when it shows, refreshes the service status,
// switches the issue mode and shows the certificate's expiry. When the server does not answer as
// the form shows, the form works without control for that showing: "Envia", "Resolve" and
// "Cancela" are refused.
class TF_eDoc : public edoc::MolduraEdoc,
                public IGerenciadorServidor,
                public IGerenciadorCancelamento,
                public IGerenciadorEPEC,
                public IGerenciadorDocumentosCTe
{
    Q_OBJECT
public:
    explicit TF_eDoc(edoc::ServicosVizinhos servicos = {}, QWidget* parent = nullptr);
    ~TF_eDoc() override;

    // The server did not answer when the form was shown.
    bool FSemControle = false;

    // The MDF-e page (its work that other pages and dialogs call).
    edoc::PaginaMDFeServidor* paginaMDFe() const;
    // The CT-e work of the CT-e and trip pages (send, resolve, cancel, status, mode, endorsement).
    edoc::OperacoesCTeServidor& operacoesCTe() const { return *m_operacoesCTe; }
    bool paginaMDFeAtiva() const;
    db::Query* selecionarMDFe() override;

    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black)) override;
    void limparLog() override;

    // IGerenciadorServidor: what the follow-up work below sees of F_eDoc.
    bool isShowing() const override;
    bool paginaNFeVisivel() const override;
    bool paginaNFSeVisivel() const override;

    // IGerenciadorCancelamento: the cancellation dialog's data.
    db::Query* Q_NFeSelecionada() const override;
    db::DataSet* Q_ParametrosVendas() const override;
    bool TabSheetRomaneioVisivel() const override;
    void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                           int sequencial_pedido_destino, bool cancelamento_nota) override;

    // The follow-ups of the romaneios of the handled notes, through the logistics subsystem's
    // services (ServicosVizinhos): the trip monitoring of key list 14's romaneios, and, for the
    // notes of the working selection (key list 1), the trip sent to the carrier's monitoring
    // system, the monitored trips cancelled after a cancellation and the traceability export.
    // Each failure is a log line; none raises.
    void integrarMonitoramentoViagem();
    void enviarXmlMonitoramentoViagem();
    void cancelarIntegracaoMonitoramento();
    void enviarXmlSafeTrace();
    // The card payments of the selected notes: the pre-authorisations judged before the send, the
    // transactions captured after the authorisation (cartao_notas.h).
    void consultarPreAutorizacoesCartao();
    void capturarTransacoesCartao();
    // The financial steps around the NF-e send and resolve, each the headless routine of edoc_core
    // (supplier_pay.h, boletos_notas.h, webhook_reclassificacao.h) with this manager's log and pages:
    // Supplier Pay pre-authorisation (raises), billing, slips and a cancelled note's cancellation
    // (raises); the remittance kind of the page's titles; the titles registered and printed through
    // the bank-slip API; the slip step after a send by that kind (`gerarBoletosSistema` for "SM");
    // the reclassification webhook of a romaneio whose invoicing is undone (raises).
    void validarPreAutorizacaoSupplierPay();
    void enviarFaturamentoSupplierPay();
    void solicitarBoletosSupplierPay();
    void cancelarSupplierPay(double id_nota_fiscal);
    QString retornaTipoRemessa();
    void registrarBoletosPlugBoleto();
    void enviarReclassificacaoWebhook(const QString& id, const QString& operacao);
    // The logos of the NFS-e conference copy (ppImage5) and of the pallet voucher (ppImage7), loaded
    // once per form by their reports' before-print handlers.
    ImagemLogotipoRelatorio ppImage5;
    ImagemLogotipoRelatorio ppImage7;
    void RelatorioNFSeBeforePrint();
    void ppVoucherBeforePrint();
    // "Copiar Chave Acesso" of the NF-e list's pop-up menu: the current note's access key on the
    // clipboard as text.
    void CopiarChaveAcesso1Click();
    // The company of a coupon (read on the point-of-sale connection) or of an NF-e; 0 without a row.
    double buscarEmpresaCupom(double id_cupom);
    double buscarEmpresaNota(double id_nota_fiscal);
    // "Comprovantes": the delivery receipts and the stub list of the selected notes, as the
    // receipts dialog chooses (edoc_servidor_impressao.cpp). A note not authorised nor cancelled
    // stops the whole print.
    void btnComprovanteClick() override;
    bool imprimeComprovante(int linhas, bool visualiza);
    bool imprimeRelacaoCanhotos(bool visualiza);
    // The freight letters of the selected CT-e, printed (true) or previewed: new letters recorded
    // and valid; letters printed before through the reprint question (cartas_frete_servidor.h).
    // The letters of this print are kept for geraNotaEntradaCartaFrete.
    void imprimeCartaFrete(bool p_imprimir) override;
    // After the CT-e documents dialog closed: the inbound note of each letter of the last print that
    // has none yet.
    void geraNotaEntradaCartaFrete() override;
    // The fuel-supply orders of the selected CT-e (the frame's routine).
    void previewAbastecimentoViagem(bool p_imprimir) override;
    // "Integral" (0) and "Formulário" (1) of the printed-notes panel: the notes page's cancellation
    // with the panel's question and the dialog told which; the panel's buttons locked meanwhile.
    // A failure is logged in red.
    void cancelarImpressao(int pImprime) override;

    // The romaneio's entry point: key list 14 is emptied and the lists closed whatever happened.
    void gerenciarRomaneio() override;

    // The server's login for the company of the listed documents: its own CNPJ (a null `cnpj`) or
    // the given one. A missing setting is shown in a message box; the form still opens.
    void configurarConexaoManager(const QVariant& cnpj);
    // The server's issue mode when the form shows; without an answer the form works without control.
    void carregarModoAtual();
    // The NF-e side's mode list: "Normal", "FS-DA", the company's SVC, "EPEC".
    void carregarModosNFe();
    void atualizarStatusNFe();
    void alterarModoNFe(const QString& modo);
    void VerificaVencimentoCertificado(const QString& tipo);
    void atualizarStatusFacade() override;
    void alterarModoEmissaoFacade() override;

    // The manager's shared checks and lookups, handed over to the routines both managers use.
    // The server's "NumeroAutomatico" for "NFE", "CTE", "MDFE" or "NFCE" (an error reply raises).
    QString retornaNumeracaoAutomatica(const QString& tipo);
    // Series 920 to 969 only, for an issuer who is a natural person.
    void validarSeriePessoaFisica(int serie, bool emitentePessoaFisica);
    double buscarDocumentoEmitidoForaSistema(double id_cte);
    // The printer chosen on the manager; empty: the server's default.
    QString retornaImpressoraEdoc() const;
    // "Utilizar Gerenciador eDoc" and the company's printers: read at show, written at close.
    edoc::PreferenciaImpressoraServidor* preferenciaImpressora = nullptr;
    // The authorised XML of a consult reply, cut after "</cteProc>" on the CT-e and trip pages and
    // after "</nfeProc>" on the others.
    QString extrairXmlProc(const QString& texto) const;
    // The cancellation XML of an NF-e by its access key (up to its closing "</procCancNFe>"); `xml`
    // stays as it was when the server has none, answers an error or fails.
    void buscarXmlCancelamentoNFe(const QString& chave, QString& xml);
    void atualizarControleICMSSTRetido(const QString& sequencial_nota_saida);
    void excluirControleICMSSTRetido(double sequencial_nota_saida);

    // The point-of-sale API the host's point-of-sale screens use without showing the form: the
    // coupons sent as NFC-e or point-of-sale NF-e over this form's client (setarParametrosEDocNFCe
    // first, normally with tcDBE); a point-of-sale NF-e send empties this form's log first. The
    // status and mode routines (status_pdv.h) and the CF-e SAT (cfe_sat.h) take clienteManager()
    // and its tipoConexao().
    PontoVendaEdoc& pontoVenda();

    // The EPEC list's side (edoc_servidor_pagina_nfe_ciclo.cpp): the company, the NF-e page's resolve
    // over the ticked notes, the log's text.
    double codigoEmpresaEPEC() const override;
    void resolverNFeFacade(db::Query& notas) override;
    QString textoLogGerenciador() const override;

protected:
    void prepararPainelPagina(edoc::TipoPagina tipo) override;
    void verificarControleProcesso(edoc::BotaoManager botao) override;
    void consultarModoOperacaoServidor() override { carregarModoAtual(); }
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The letters of the last freight-letter print.
    CartasFreteSelecionadas m_cartasFrete;
    std::unique_ptr<edoc::OperacoesCTeServidor> m_operacoesCTe;
    std::unique_ptr<PontoVendaEdoc> m_pontoVenda;
};

// The server-mode manager on screen or about to be; null when none exists.
extern QPointer<TF_eDoc> F_eDoc;
