#pragma once

#include "edoc_core/fabrica_vizinho.h"

#include <QString>

// The card-checkout client of the billing subsystem (TCieloCheckout) as both document managers use
// it around NF-e invoicing: before the send each card-paid order's payment is consulted (which
// records it in the order's card history), after authorisation its pre-authorised transaction is
// captured. A client serves one step and is released; each call takes the order's sequence number
// as text, answers "OK" or the failure's text (the managers put the note back in process for any
// other answer) and hands back the API's reply, which the managers do not read.
class ICheckoutCartao
{
public:
    virtual ~ICheckoutCartao() = default;

    virtual QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno) = 0;
    virtual QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno) = 0;
};

// Registered by the billing subsystem at the module's start-up.
using FabricaCheckoutCartao = FabricaVizinho<ICheckoutCartao>;
