#pragma once

namespace billing {

// Makes the card-checkout client and the reclassification webhook the ones the document managers
// create (FabricaCheckoutCartao, FabricaReclassificacaoWebhook), at the module's start-up. When
// the module unloads they are withdrawn and the own connections' writes still waiting are made
// (or named in a warning when they cannot be within a few seconds).
void registrarPagamentosWebhooks();
void retirarPagamentosWebhooks();

} // namespace billing
