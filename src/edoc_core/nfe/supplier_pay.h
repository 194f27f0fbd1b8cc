#pragma once

#include "edoc_core/exibir_log.h"

// The Supplier Pay credit steps of the invoiced notes of the working selection (key list 1) whose
// customer's credit is analysed by the financing service (credit-analysis form 2), carried out by
// the ERP's package MERVA_VEN.PKG_SUPPLIER_PAY, one call per note, each logged. Both document
// managers run them around the NF-e send and resolve and after a cancellation; database failures
// reach the log and the caller in the user's words (TraduzMensagem).

// Before the send (romaneio page): each note's pre-authorisation revalidated. The first failure
// stops the step and is raised, so that nothing is sent.
void validarPreAutorizacaoSupplierPay(IExibirLog& log);
// After the send and after a resolve: the invoicing of each note the service may take (authorised,
// or in process for FS-DA when its analysis type sends FS-DA notes) passed on. A failure puts its
// note back in process (the next resolve tries again), is logged in red, and the next note follows.
void enviarFaturamentoSupplierPay(IExibirLog& log);
// After the invoicing: the slips of the same notes asked for; a failure is logged in red and the
// next note follows.
void solicitarBoletosSupplierPay(IExibirLog& log);
// After a note is cancelled (and after each resolved note): when its order has a Supplier Pay
// transaction and its cancellation was not passed on yet, the cancellation is, inside the caller's
// transaction (or one of its own, committed). A failure puts the note back in process and is raised.
// Nothing for a note that does not qualify.
void cancelarSupplierPay(double id_nota_fiscal, IExibirLog& log);
