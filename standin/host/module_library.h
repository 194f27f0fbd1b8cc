#pragma once

#include <QString>

namespace host {

// The module library, loaded with dlopen, and its three exports resolved by name.
class ModuleLibrary
{
public:
    using DBSyncFunction = void (*)(void* unused1, void* databaseHandle, void* unused2);
    using ExFMDFeFunction = void (*)(void* unused, bool modal);
    using LibExitFunction = void (*)();

    // Throws platform::Error when the library cannot be loaded or lacks an export.
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary(); // unloads the library
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    DBSyncFunction DBSync = nullptr;
    ExFMDFeFunction Ex_F_MDFe = nullptr;
    LibExitFunction LibExit = nullptr;

private:
    void* resolve(const char* name) const;

    QString m_path;
    void* m_library = nullptr;
};

} // namespace host
