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

using DBSyncFunction = void (*)(void*, const char*, void*);
using Ex_F_MDFeFunction = void (*)(void*, bool);
using LibExitFunction = void (*)();
using Ex_F_IntegracaoMonitoramentoViagensFunction = void (*)(void*, int, double);
}
