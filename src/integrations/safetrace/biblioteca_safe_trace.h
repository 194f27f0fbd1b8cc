#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The traceability library (DLLSafeTrace.dll) as the export uses it: one call, envioXML, that
// takes the service's address, one order's document, the user and the password, each in the ANSI
// code page (Windows-1252), and answers the service's reply in the same code page. A reply that
// contains "FALHA" in any letter case means the service did not take the document.
namespace safetrace {

class IBibliotecaSafeTrace
{
public:
    virtual ~IBibliotecaSafeTrace() = default;
    virtual QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                                const QByteArray& senha) = 0;
};

// Loads the library for one document; nullptr when it is not installed.
using CarregadorBiblioteca = std::function<std::unique_ptr<IBibliotecaSafeTrace>()>;

// What this installation has of the library: the service's own transport is not available here,
// so each document is written, as given (Windows-1252), into a folder from which it is delivered.
// A document that cannot be written is answered "FALHA: ..." with the reason. The address, user
// and password are not kept.
class ExportacaoArquivoSafeTrace : public IBibliotecaSafeTrace
{
public:
    explicit ExportacaoArquivoSafeTrace(QString pasta) : m_pasta(std::move(pasta)) {}
    QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                        const QByteArray& senha) override;

private:
    QString m_pasta;
};

// The module's library: the file export into the folder of the setting [SafeTrace]
// PastaExportacao; not installed (nullptr) when the setting is empty.
std::unique_ptr<IBibliotecaSafeTrace> carregarBibliotecaModulo();

} // namespace safetrace
