#pragma once

#include "edoc_core/monitoramento_viagem.h"

namespace integracoes {

// The trip monitoring as the document managers use it: each romaneio is sent through a form of
// its own, created for it, shown to no one and freed when the send is over.
class MonitoramentoViagemFormulario : public IMonitoramentoViagem
{
public:
    Retorno enviarViagem(int codigoEmpresa, double sequencialRomaneio) override;
};

// The module's one instance.
IMonitoramentoViagem& monitoramentoViagemDoModulo();

// Opens the form on a romaneio, modally, as the host application does.
void abrirMonitoramentoViagens(int codigoEmpresa, double sequencialRomaneio);
// The same from the host's route-planning screen: with its Ravex operations shown and what the
// screen has selected, the vehicle "Envia Carga" sends and the route "Cancelar Rotas" cancels
// (0: none). The screen leaves its orders in key list 1 of MERVA.CLAUSULA_IN.
void abrirRoteirizacaoMonitoramentoViagens(int codigoEmpresa, double sequencialRomaneio, double codigoVeiculo,
                                           double idRetornoRoteirizador);

} // namespace integracoes
