#pragma once

#include <QString>

namespace host {

// The ERP's order screen running one operation of the card checkout on an order (the module's
// TCieloCheckout on its shared connection): prints the operation's result, the API's reply and
// the order's card state; raises the result when it is not "OK". Needs the module synchronised.
void executaCheckoutPedido(const QString& operacao, qint64 pedido);

// The ERP's undo of a romaneio's invoicing telling the webhooks API (operation "D", kind "FAT"):
// prints what happened; raises the failure's text. Needs the module synchronised.
void postaReclassificacaoRomaneio(qint64 romaneio);

} // namespace host
