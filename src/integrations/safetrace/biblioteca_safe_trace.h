#pragma once

#include <QByteArray>
#include <QString>

// The traceability library (DLLSafeTrace.dll of the ERP's Windows installations; DLLSafeTrace.so
// here) as the export uses it: found in the host's folder, loaded for one document and unloaded
// again, its one export envioXML called with the service's address, one order's document, the
// user and the password, each in the ANSI code page (Windows-1252); the reply in the same code
// page. A reply that contains "FALHA" in any letter case means the service did not take the
// document.
namespace safetrace {

inline constexpr char kArquivoBibliotecaSafeTrace[] = "DLLSafeTrace.so";

class BibliotecaSafeTrace
{
public:
    // Loads the library from `pasta` by its full path (no search path is used). Raises
    // "DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique." when the file is not
    // there, the loader's own text when it cannot be loaded.
    explicit BibliotecaSafeTrace(const QString& pasta);
    ~BibliotecaSafeTrace(); // unloads it
    BibliotecaSafeTrace(const BibliotecaSafeTrace&) = delete;
    BibliotecaSafeTrace& operator=(const BibliotecaSafeTrace&) = delete;

    // The reply, copied before anything else runs. Raises when the library lacks the export or
    // answers nothing.
    QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                        const QByteArray& senha) const;

private:
    void* m_biblioteca = nullptr;
};

} // namespace safetrace
