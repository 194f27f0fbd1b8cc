#pragma once

#include "module/ponto_venda_exports.h"

#include <QString>

namespace host {

// The module library, loaded with dlopen, and its three exports resolved by name.
class ModuleLibrary
{
public:
    using DBSyncFunction = void (*)(void* unused1, void* databaseHandle, void* unused2);
    using ExFMDFeFunction = void (*)(void* unused, bool modal);
    using LibExitFunction = void (*)();
    using ExFIntegracaoFunction = void (*)(void* unused, int company, double romaneio);
    using ExFRoteirizacaoFunction = void (*)(void* unused, int company, double romaneio, double vehicle, double route);

    // Throws platform::Error when the library cannot be loaded or lacks an export.
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary(); // unloads the library
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    DBSyncFunction DBSync = nullptr;
    ExFMDFeFunction Ex_F_MDFe = nullptr;
    LibExitFunction LibExit = nullptr;
    // Optional: opens the trip-monitoring form on a romaneio; null when the module lacks it.
    ExFIntegracaoFunction Ex_F_IntegracaoMonitoramentoViagens = nullptr;
    // Optional: the same form as the route-planning screen opens it, with its Ravex operations.
    ExFRoteirizacaoFunction Ex_F_RoteirizacaoMonitoramentoViagens = nullptr;
    // Optional: the point of sale's API (null when the module lacks it).
    SetarParametrosEDocNFCeFunction SetarParametrosEDocNFCe = nullptr;
    EnviarNFCeFunction EnviarNFCe = nullptr;
    ConsultarNFCeFunction ConsultarNFCe = nullptr;
    ImprimirNFCeFunction ImprimirNFCe = nullptr;
    CancelarNFCeFunction CancelarNFCe = nullptr;
    ConsultarStatusNFeParametrosFunction ConsultarStatusNFeParametros = nullptr;
    // Optional: the CF-e SAT coupons' send and cancellation.
    EnviarCFeSATFunction EnviarCFeSAT = nullptr;
    CancelarCFeFunction CancelarCFe = nullptr;

private:
    void* resolve(const char* name) const;

    QString m_path;
    void* m_library = nullptr;
};

} // namespace host
