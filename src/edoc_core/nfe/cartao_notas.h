#pragma once

#include "edoc_core/exibir_log.h"

// The card payments of the selected notes (key list 1) whose order is paid by card through the
// card-checkout integration (charge kind 'CT' with API integration 1), through the billing
// subsystem's checkout client (FabricaCheckoutCartao), one client per step. A note whose step
// fails goes back to processing ('P', with the transmitting user), so that the NF-e Resolve takes
// it again; each failure is a red line and the next note follows. Without card-paid notes nothing
// is logged and no client is made; without a registered client such notes raise.

// Before the send: each order's payment consulted, then its newest pre-authorisation judged
// (expired, a status other than paid or authorised, or a note total above the authorised amount).
// The selected notes are taken whatever their situation: before the send they are still in typing.
void consultarPreAutorizacoesCartao(IExibirLog& log);
// After authorisation: each authorised note's order captured.
void capturarTransacoesCartao(IExibirLog& log);
