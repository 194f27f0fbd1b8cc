#pragma once

#include "forms/C_Form5.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QCloseEvent;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// The shipped-box transfer between two sales orders (the form "Exportação de Produtos Expedidos"
// of the companion subsystem), as the cancellation dialog uses it. Each call runs the form
// modally, owned by the dialog, and releases it.
class ITransferenciaExpedicao
{
public:
    virtual ~ITransferenciaExpedicao() = default;
    // Moves the boxes of the origin order to the destination order; true when every box moved
    // (vFinalizadaTransferencia).
    virtual bool SetarPedidoOrigemDestino(double AOrigem, double ADestino) = 0;
    // Moves them back, or checks that they were moved back by hand; false refuses what asked.
    virtual bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) = 0;
};
// The dialog runs the shipped-box transfer form (TF_ExportacaoProdutosExpedidos); another factory
// may stand in for it, and an empty one puts the form back.
using FabricaTransferenciaExpedicao = std::function<std::unique_ptr<ITransferenciaExpedicao>(QWidget* dono)>;
void registrarTransferenciaExpedicao(FabricaTransferenciaExpedicao fabrica);

// The invoice cancellation dialog ("Cancelamento") of both document managers: the justification
// and, for invoices of orders shipped in reader mode on the romaneio page, the motive ("D"
// Desistência da Venda, "N" Novo Faturamento) with the closed physical reception or the
// destination order each motive needs, and the transfer of the shipped boxes to that order. It
// cancels nothing: it checks the entries, runs and undoes box transfers and hands the entries back.
// Per-invoice values of several documents stay in the selection's rows (id_recepcao_produto,
// sequencial_pedido_destino, finalizada_tranferencia_pedido), which the manager reads.
//
// The twins differ in where the selection and the sales parameters come from and how the answer
// goes back (TF_eDocNFeCancelamento, TF_eDocCancelamento below).
class TF_eDocCancelamentoBase : public TF_Single_Form5
{
    Q_OBJECT
public:
    ~TF_eDocCancelamentoBase() override;

    // The tool bar: "&OK" (this form's B_Sair) confirms, "&Sair" (SpeedButton3) leaves.
    QToolButton* SpeedButton3;

    QFrame* pnlJustificativa;
    QPlainTextEdit* MemoJustificativaCancelamento;
    QFrame* pnlMotivoCancelamento;
    QRadioButton* rdbDesistenciaVenda;
    QRadioButton* rdbNovoFaturamento;
    QFrame* pnlRecepcaoFisica;
    QLineEdit* edtRecepcaoFisica;
    QToolButton* spBtnPesquisaRecepFisica;
    QFrame* pnlPedidoDestino;
    QLineEdit* edtPedidoDestino;
    QToolButton* spBtnPesquisaPedidoDestino;
    QPushButton* btnTranferenciaExpedicao;
    QFrame* pnlDocumentosItensLeitor;
    QGroupBox* grpBoxVariasNotasSelecionadas;
    ui::DBGrid* cxGrid2Level1NotasFat;
    ui::DataSource* dtsDocumentosComLeitor;
    QFrame* pnlRealizouTransferencia;
    QCheckBox* ckbRealizaTransferencia;

    // The manager shows its romaneio page: motive, reception, destination order and transfer exist
    // only then.
    bool vNotaFaturamento = false;
    bool vExigeRecepcaoFisicaDesistencia = false;
    bool vRecepcaoAutomatica = false;
    // Several documents with reader as laid out at show: their values are in the selection's rows.
    bool vVariosDocumentosComLeitor = false;
    // Reprint flag, set by the manager before showing and handed back.
    int imprime = 0;
    QString vMotivoCancelamento;
    int vRecepcaoFisica = 0;
    int vPedidoDestino = 0;

    // Called by the managers before showing; it changes nothing.
    void validaReimpressao(const QString& tipo);
    // Fewer than 15 characters (line breaks counted) is refused with an error and a silent abort.
    void validaJustificativa(const QString& justificativa);
    // The reception entered is a closed reception of the invoice's returned goods.
    void ValidarRecepcaoFisica();
    // The destination order entered may take the invoice's boxes.
    void ValidaPedidoDestino();
    bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);

    // Handlers.
    void SpeedButton3Click(); // confirm
    void B_SairClick() override; // leave
    void rdbDesistenciaVendaClick();
    void rdbNovoFaturamentoClick();
    void edtRecepcaoFisicaExit();
    void edtPedidoDestinoExit();
    void spBtnPesquisaRecepFisicaClick();
    void spBtnPesquisaPedidoDestinoClick();
    void btnTranferenciaExpedicaoClick();
    // The list's cell buttons and its Enter key, for the current row.
    void pesquisarRecepcaoDaLinha();
    void pesquisarPedidoDestinoDaLinha();
    void transferirDaLinha();
    void enterNaLista();

protected:
    explicit TF_eDocCancelamentoBase(QWidget* parent);

    // The selection of invoices (may be null or closed: only the justification is asked).
    virtual db::Query* selecao() const = 0;
    // The sales parameters the manager opened for the company (UTILIZA_NFE).
    virtual db::DataSet* parametrosVendas() const = 0;
    virtual bool romaneioVisivel() const = 0;
    // Hands the answer back to the manager.
    virtual void devolver(bool confirmado) = 0;

    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void criaControles();
    bool selecaoAberta() const;
    bool emDocumentoUnico() const;
    bool listaVisivel() const;
    void verificarPedidoItensLeitor();
    void prepararDocumentosComLeitor();
    void carregarParametrosCancelamento();
    void atualizarCamposMotivo();
    void atualizarCamposTransferencia();
    void ajustarTamanho();
    void atualizarDadosCancelamento();
    bool validarTransferenciaRealizada();
    bool desfazerTransferenciaDocumento(double origem, double destino);
    bool desfazerTransferencias();
    void rejeitarPedidoDestino();
    bool transferir(double origem, double destino);
    void ligarSelecao();
    void desligarSelecao();
    // Row values of the selection.
    double valorDaLinha(const char* campo) const;
    void gravarNaLinha(const char* campo, const QVariant& valor);

    bool vExistePedidoItensLeitor = false;
    int vQtdNfeSelecComLeitor = 0;
    double oldPedido = 0;
    double newPedido = 0;
    bool vConfirma = false;
    // The selection's row handlers while the dialog watches it.
    std::function<void(db::DataSet&)> m_afterScrollAnterior;
    std::function<void(db::DataSet&)> m_afterPostAnterior;
    // The selection being watched (gone with its manager, if it goes first).
    QPointer<QObject> m_ligada;
};

// The kit-mode manager's twin: the selection, the sales parameters, the romaneio flag and the
// notification come with `create`; the answer is in the public fields when `pProcedure` runs.
class TF_eDocNFeCancelamento : public TF_eDocCancelamentoBase
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;

    TF_eDocNFeCancelamento(QWidget* AOwner, db::Query* Q_NFeSelecionada, db::DataSet* Q_ParametrosVendas,
                           bool pTabRomaneioVisible, TNotifyEvent pProcedure);
    static TF_eDocNFeCancelamento* create(QWidget* AOwner, db::Query* Q_NFeSelecionada,
                                          db::DataSet* Q_ParametrosVendas, bool pTabRomaneioVisible,
                                          TNotifyEvent pProcedure);

    int vReimprime = 0;
    bool vCancelar = false;

    // Does nothing.
    void informacoesCancelamento(QObject* sender);

protected:
    db::Query* selecao() const override { return vQ_NFeSelecionada; }
    db::DataSet* parametrosVendas() const override { return vQ_ParametrosVendas; }
    bool romaneioVisivel() const override { return vTabRomaneioVisible; }
    void devolver(bool confirmado) override;

private:
    db::Query* vQ_NFeSelecionada;
    db::DataSet* vQ_ParametrosVendas;
    bool vTabRomaneioVisible;
    TNotifyEvent vProcedure;
};

// What the server-mode manager offers the dialog: its selection, sales parameters, romaneio page
// and the callback that keeps the answer.
class IGerenciadorCancelamento
{
public:
    virtual db::Query* Q_NFeSelecionada() const = 0;
    virtual db::DataSet* Q_ParametrosVendas() const = 0;
    virtual bool TabSheetRomaneioVisivel() const = 0;
    virtual void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                   int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) = 0;

protected:
    ~IGerenciadorCancelamento() = default;
};

// The server-mode manager's twin: it reads and pushes through the manager that owns it.
class TF_eDocCancelamento : public TF_eDocCancelamentoBase
{
    Q_OBJECT
public:
    TF_eDocCancelamento(IGerenciadorCancelamento& gerenciador, QWidget* dono);

protected:
    db::Query* selecao() const override { return m_gerenciador.Q_NFeSelecionada(); }
    db::DataSet* parametrosVendas() const override { return m_gerenciador.Q_ParametrosVendas(); }
    bool romaneioVisivel() const override { return m_gerenciador.TabSheetRomaneioVisivel(); }
    void devolver(bool confirmado) override;

private:
    IGerenciadorCancelamento& m_gerenciador;
};
