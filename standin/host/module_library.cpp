#include "standin/host/module_library.h"

#include "platform/core/error.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace host {

ModuleLibrary::ModuleLibrary(const QString& path) : m_path(path)
{
    if (!QFileInfo::exists(path))
        throw platform::Error(QStringLiteral("Módulo não encontrado: %1").arg(path));
    // A manifest list opened without the modal flag outlives LibExit: the module's code must stay
    // mapped until the process ends.
    m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_library)
        throw platform::Error(QStringLiteral("Não foi possível carregar o módulo %1: %2")
                                  .arg(path, QString::fromLocal8Bit(dlerror())));
    try {
        DBSync = reinterpret_cast<DBSyncFunction>(resolve("DBSync"));
        Ex_F_MDFe = reinterpret_cast<ExFMDFeFunction>(resolve("Ex_F_MDFe"));
        LibExit = reinterpret_cast<LibExitFunction>(resolve("LibExit"));
        Ex_F_IntegracaoMonitoramentoViagens =
            reinterpret_cast<ExFIntegracaoFunction>(dlsym(m_library, "Ex_F_IntegracaoMonitoramentoViagens"));
        Ex_F_RoteirizacaoMonitoramentoViagens =
            reinterpret_cast<ExFRoteirizacaoFunction>(dlsym(m_library, "Ex_F_RoteirizacaoMonitoramentoViagens"));
        SetarParametrosEDocNFCe =
            reinterpret_cast<SetarParametrosEDocNFCeFunction>(dlsym(m_library, "SetarParametrosEDocNFCe"));
        EnviarNFCe = reinterpret_cast<EnviarNFCeFunction>(dlsym(m_library, "EnviarNFCe"));
        ConsultarNFCe = reinterpret_cast<ConsultarNFCeFunction>(dlsym(m_library, "ConsultarNFCe"));
        ImprimirNFCe = reinterpret_cast<ImprimirNFCeFunction>(dlsym(m_library, "ImprimirNFCe"));
        CancelarNFCe = reinterpret_cast<CancelarNFCeFunction>(dlsym(m_library, "CancelarNFCe"));
        ConsultarStatusNFeParametros = reinterpret_cast<ConsultarStatusNFeParametrosFunction>(
            dlsym(m_library, "ConsultarStatusNFeParametros"));
        EnviarCFeSAT = reinterpret_cast<EnviarCFeSATFunction>(dlsym(m_library, "EnviarCFeSAT"));
        CancelarCFe = reinterpret_cast<CancelarCFeFunction>(dlsym(m_library, "CancelarCFe"));
    } catch (...) {
        dlclose(m_library);
        throw;
    }
}

ModuleLibrary::~ModuleLibrary()
{
    dlclose(m_library);
}

void* ModuleLibrary::resolve(const char* name) const
{
    void* symbol = dlsym(m_library, name);
    if (!symbol)
        throw platform::Error(
            QStringLiteral("O módulo %1 não exporta a função %2.").arg(m_path, QString::fromLatin1(name)));
    return symbol;
}

} // namespace host
