#pragma once

// The module's entry points, resolved by name by the host after it loads the library.
// Call order: DBSync, any number of Ex_F_MDFe, LibExit; all on the host's GUI thread, with a
// QApplication running. Failures propagate as C++ exceptions derived from std::exception
// (platform::Error), as the host's own code raises them.

extern "C" {

// `handle`: the NUL-terminated UTF-8 name of the host's open QtSql connection (null: none, the
// module then opens its own connection from the parameters it is handed). The first and third
// arguments are not read.
void DBSync(void* reserved1, const char* handle, void* reserved3);
// Opens the MDF-e list; modal waits until it is closed. The first argument is not read.
void Ex_F_MDFe(void* reserved, bool modal);
void LibExit();
// Opens the trip-monitoring form of a company on a romaneio, modally, as the host application
// shows it with its operation buttons. The first argument is not read.
void Ex_F_IntegracaoMonitoramentoViagens(void* reserved, int codigoEmpresa, double sequencialRomaneio);
// The same as the host's route-planning screen opens it: with the Ravex operations "Envia Carga",
// "Envia Pedidos", "Processa Retorno" and "Cancelar Rotas", the vehicle and the route the screen
// has selected (0: none), and its orders in key list 1 of MERVA.CLAUSULA_IN on the host's
// connection. The first argument is not read.
void Ex_F_RoteirizacaoMonitoramentoViagens(void* reserved, int codigoEmpresa, double sequencialRomaneio,
                                           double codigoVeiculo, double idRetornoRoteirizador);

using DBSyncFunction = void (*)(void*, const char*, void*);
using Ex_F_MDFeFunction = void (*)(void*, bool);
using LibExitFunction = void (*)();
using Ex_F_IntegracaoMonitoramentoViagensFunction = void (*)(void*, int, double);
using Ex_F_RoteirizacaoMonitoramentoViagensFunction = void (*)(void*, int, double, double, double);
}
