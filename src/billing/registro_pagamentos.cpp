#include "billing/registro_pagamentos.h"

#include "billing/Cielo_API_Checkout.h"
#include "billing/Webhooks_API_Reclassificacao.h"
#include "frame/conexao_propria.h"

namespace billing {

void registrarPagamentosWebhooks()
{
    FabricaCheckoutCartao::registrar([] { return std::make_unique<TCieloCheckout>(); });
    FabricaReclassificacaoWebhook::registrar([] { return std::make_unique<TReclassificacao>(); });
}

void retirarPagamentosWebhooks()
{
    FabricaCheckoutCartao::registrar({});
    FabricaReclassificacaoWebhook::registrar({});
    frame::EscritasPendentes::instancia().descarregar(5000);
}

} // namespace billing
