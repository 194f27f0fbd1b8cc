#pragma once

#include "forms/C_Form.h"

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TNumEdit;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// The shipped-box transfer ("Exportação de Produtos Expedidos"): moves the boxes read into the
// expedition of one sales order to the matching items of another order and back, with the four
// arrow buttons. Either order may be in this database or in the master database reached through
// the link MASTER (transferencia_caixas.h does the database work).
//
// Opened on its own (free mode) the user chooses both orders and, optionally, a product on each
// side. The invoice cancellation dialog uses it in cancellation mode: SetarPedidoOrigemDestino
// moves every box at once (or lets the user move them product by product when the origin order
// has composed or similar products) and DesfazerTransferenciaPedidoOrigemDestino moves them back.
class TF_ExportacaoProdutosExpedidos : public TF_Single_Form
{
    Q_OBJECT
public:
    explicit TF_ExportacaoProdutosExpedidos(QWidget* parent = nullptr);
    ~TF_ExportacaoProdutosExpedidos() override;

    QFrame* pnlOrigem;
    QGroupBox* gbOrigem;
    TNumEdit* nedtPedOrigem;
    QToolButton* btnPsqPedOrigem;
    QLabel* lblPedidoOrigem;
    TNumEdit* Edt_ItemOrigem;
    QToolButton* b_item_origem;
    QLabel* lb_ItemOrigem;
    QFrame* cxGridOrigem;
    ui::DBGrid* cxGridOrigemDBTableView1;
    ui::DataSource* DS_Origem;
    db::Query* Q_Origem;

    QFrame* pnlMeio;
    QPushButton* btnOrigemDestino;
    QPushButton* btnOrigemDestinoTodos;
    QPushButton* btnDestinoOrigem;
    QPushButton* btnDestinoOrigemTodos;

    QFrame* pnlDestino;
    QGroupBox* gbDestino;
    TNumEdit* nedtPedDestino;
    QToolButton* btnPsqPedDestino;
    QLabel* lblPedidoDestino;
    TNumEdit* Edt_ItemDestino;
    QToolButton* b_item_destino;
    QLabel* Lb_ItemDestino;
    QFrame* cxGridDestino;
    ui::DBGrid* cxGridDestinoDBTableView1;
    ui::DataSource* DS_Destino;
    db::Query* Q_Destino;

    // Set by a caller that returns goods: the billed-order check and the origin-side item refresh
    // are skipped.
    bool executandoDevolucao = false;
    // Cancellation mode: no confirmations, billed origin orders accepted, the automatic move.
    bool executandoCancelamentoNFe = false;
    // After the form closed in cancellation mode: no box is left in the origin order.
    bool vFinalizadaTransferencia = false;

    // Cancellation mode for the two orders, shown modally (nothing when either is 0).
    void SetarPedidoOrigemDestino(double AOrigem, double ADestino);
    // Moves the boxes of the destination order back to the origin order without showing the form,
    // or, when the origin order has composed or similar products, checks that the user moved them
    // back; false means the caller must not go on.
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino);

    // Handlers.
    void nedtPedOrigemExit();
    void nedtPedDestinoExit();
    void Edt_ItemOrigemExit();
    void Edt_ItemDestinoExit();
    void btnPsqPedOrigemClick();
    void btnPsqPedDestinoClick();
    void b_item_origemClick();
    void b_item_destinoClick();
    void btnOrigemDestinoClick();
    void btnOrigemDestinoTodosClick();
    void btnDestinoOrigemClick();
    void btnDestinoOrigemTodosClick();
    void FormClose();

protected:
    void FormShow() override;

private:
    struct Lado;
    void criaControles();
    Lado origem();
    Lado destino();
    void entradaPedido(Lado lado);
    void entradaProduto(Lado lado);
    void atualizarBotoesTransferencia();
    void mover(int todos, Lado fonte, Lado alvo);
    void transferirCaixas(Lado fonte, Lado alvo, bool todas);
    void reabrirLista(db::Query& lista);
    void pesquisarPedido(Lado lado);
    void pesquisarProduto(Lado lado);
    void focar(QWidget* controle);

    double pedidoOrigemAntigo = 0;
    double pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0;
    double nSeqItemPedidoDestino = 0;
    double nTodos = 0;
    QString link_PedidoOrigem;
    QString link_PedidoDestino;
    bool vSimilarComposicao = true;
    bool vDesfazerTransferenciaPedido = false;
};
