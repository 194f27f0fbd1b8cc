#pragma once

#include "standin/host/host_options.h"

namespace db {
class Connection;
}

namespace host {

// What the ERP's route-planning screen has selected for the Ravex operations of the trip
// monitoring: the vehicle "Envia Carga" sends and the route "Cancelar Rotas" cancels (0: none).
struct SelecaoRoteirizacao
{
    double veiculo = 0;
    double rota = 0;
};

// Whether the company plans its routes with Ravex (trip-monitoring layout "X").
bool usaRoteirizacao(db::Connection& sessao, int empresa);

// The screen's selection, from the options or, without them, as the demo's screen opens: the
// romaneio's vehicle, the company's orders in no romaneio and not cancelled, and the route of the
// company's last route import. The orders go into key list 1 of MERVA.CLAUSULA_IN on the session,
// whose connection the module shares.
SelecaoRoteirizacao prepararTelaRoteirizacao(db::Connection& sessao, const HostOptions& opcoes);

} // namespace host
