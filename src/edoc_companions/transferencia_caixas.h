#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The database work of the shipped-box transfer ("Exportação de Produtos Expedidos"), without a
// window: the order and product look-ups of each side and the move of selected boxes from one
// order to another, locally, between this database and the master database reached through the
// link MASTER, or inside the master database. Every statement is written for the ERP's database;
// values travel as bound parameters.
namespace transferencia_caixas {

// Where an order was found: this database or the master one.
inline const QString kLocal = QStringLiteral("LOCAL");
inline const QString kRemoto = QStringLiteral("REMOTO");

// The customer name of an order of this database (`link` kLocal) or of the master one; empty
// when the order is not there (or is billed, when `naoFaturado`; or cancelled, when
// `naoCancelado`).
QString nomeClientePedido(double pedido, const QString& link, bool naoFaturado, bool naoCancelado);

// The items of an order whose product has the code (every item for 0), in the database of `link`:
// description and item id of each. `itensOpcionais` (the destination side, locally): an order
// without items answers one row without item.
struct ItemPedido
{
    QString descricao;
    double sequencialItemPedido = 0;
};
QList<ItemPedido> itensPedido(double pedido, double codigoProduto, const QString& link, bool itensOpcionais);

// Products of the order's items that ship as a composition (ROMANEIO_COMPOSICAO or a virtual
// composition), and products with similar ones (GRUPO_PRODUTO): the boxes of such an order move
// item by item.
bool possuiComposicao(double pedido, const QString& link);
bool possuiSimilar(double pedido, const QString& link);

// The text of a side's box list for its database (parameters SEQUENCIAL_PEDIDO and
// CODIGO_PRODUTO, 0 for every product).
QString textoListaCaixas(const QString& link);

// Whether any box hangs on an item of the order of this database.
bool pedidoPossuiCaixas(double pedido);
// Whether the order of this database is billed.
bool pedidoFaturado(double pedido);

struct Lado
{
    double pedido = 0;
    QString link;    // kLocal or kRemoto
    double item = 0; // the target side: only this item receives boxes (0: any matching item)
};

// One selected box as its list shows it.
struct Caixa
{
    double idItemPedidoLote = 0;
    double sequencialItemPedido = 0; // the item it hangs on
    QString numeroCaixa;
    double produtoExpedido = 0;
    QString produto; // code and description, as listed
};

struct Resultado
{
    int movidas = 0;
    // "Os seguintes produtos ..." with the products that have no item in the target order; empty
    // when every box moved.
    QString faltantes;
};

// Moves the boxes from `origem` to `destino` as one transaction of the shared connection (joined
// when one is open, and committed at the end either way): for each box the target item (the one
// it came from when it goes back along a recorded transfer and that item takes it; otherwise the
// first matching item: same product, or the product composed of it on one or two levels), the
// move statement of the pair of databases, the source order's entry-consistency rows of the box
// when its category keeps them; then the item refresh (the source items of this database unless
// `semAtualizarOrigem`, the target items marked shipped and recomputed where they live) and one
// control row per moved box. A failure rolls everything back and is raised again with its text.
// Key lists 1 and 2 of MERVA.CLAUSULA_IN end holding the source and target items.
Resultado transferir(const Lado& origem, const Lado& destino, const QList<Caixa>& caixas, bool semAtualizarOrigem);

} // namespace transferencia_caixas
