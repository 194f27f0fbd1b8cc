#pragma once

#include "edoc_core/nfe/cancelamento_nfe.h"
#include "edoc_core/nfe/envio_nfe.h"

#include <functional>

namespace edoc {

class MolduraEdoc;

// The work of other subsystems around the kit-mode NF-e send, resolve and cancellation, wired to
// the real ones: Supplier Pay (supplier_pay.h), the card checkout (cartao_notas.h), the slips
// (boletos_notas.h, through the bank-slip API or the slip form), the romaneios' trip monitoring
// and traceability (acompanhamento_romaneios.h, monitoramento_viagem.h, through the manager's
// ServicosVizinhos), the selection ticked again on the page, and the active-manifest check. The
// company is the one of the page's list; the monitoring and traceability flags are read from its
// sales parameters when a step runs.

// Every step of EtapasEnvioNFe but the e-mail and the pallet voucher, which the page sets.
void preencherEtapasEnvioNFe(EtapasEnvioNFe& etapas, MolduraEdoc& moldura);
// After a resolve: the selection ticked again, Supplier Pay invoicing and slips, the card
// captures, then each note's Supplier Pay cancellation (a failure of which is raised).
std::function<void(db::DataSet& notas)> etapasAposResolverNFe(MolduraEdoc& moldura);
// The cancellation's active-manifest check and the Supplier Pay cancellation of each cancelled note.
void preencherDialogosCancelamentoNFe(DialogosCancelamentoNFe& dialogos, MolduraEdoc& moldura);
// After a cancellation run: the monitored trips of the romaneios left without invoiced notes
// cancelled, when the company uses the trip-monitoring system.
void aposCancelamentoNFe(MolduraEdoc& moldura);

} // namespace edoc
