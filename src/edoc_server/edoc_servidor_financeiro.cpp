// The financial follow-ups of TF_eDoc around the NF-e send, resolve and undo of invoicing.
#include "edoc_server/U_eDoc.h"

#include "edoc_core/nfe/boletos_notas.h"
#include "edoc_core/nfe/supplier_pay.h"
#include "edoc_core/webhook_reclassificacao.h"
#include "edoc_frame/boletos_paginas.h"

namespace {

// The form's progress log (both of its bases write there).
IExibirLog& logForm(TF_eDoc& form)
{
    // Naming one base picks a single path to IExibirLog, which a form that reaches it through two
    // bases needs.
    return static_cast<edoc::IMolduraManager&>(form);
}

} // namespace

// The leading :: in this and the next three methods selects the free routine; a plain name would
// find the member itself, which does not take the log.
void TF_eDoc::validarPreAutorizacaoSupplierPay()
{
    ::validarPreAutorizacaoSupplierPay(logForm(*this));
}

void TF_eDoc::enviarFaturamentoSupplierPay()
{
    ::enviarFaturamentoSupplierPay(logForm(*this));
}

void TF_eDoc::solicitarBoletosSupplierPay()
{
    ::solicitarBoletosSupplierPay(logForm(*this));
}

void TF_eDoc::cancelarSupplierPay(double id_nota_fiscal)
{
    ::cancelarSupplierPay(id_nota_fiscal, logForm(*this));
}

QString TF_eDoc::retornaTipoRemessa()
{
    BoletosNotas boletos(edoc::paginaBoletosNotas(*this));
    const QString tipo = boletos.retornaTipoRemessa();
    // The type is already copied into `tipo`, so the queries it was read from can be closed before
    // returning.
    boletos.fecharConsultasPlugBoleto();
    return tipo;
}

void TF_eDoc::registrarBoletosPlugBoleto()
{
    // The temporary lives until the whole statement ends, so it covers the complete registration.
    BoletosNotas(edoc::paginaBoletosNotas(*this)).registrarBoletosPlugBoleto(logForm(*this));
}

void TF_eDoc::enviarReclassificacaoWebhook(const QString& id, const QString& operacao)
{
    enviarWebhookReclassificacao(id, operacao);
}

void TF_eDoc::RelatorioNFSeBeforePrint()
{
    carregarLogotipoRelatorio(ppImage5);
}

void TF_eDoc::ppVoucherBeforePrint()
{
    carregarLogotipoRelatorio(ppImage7);
}
