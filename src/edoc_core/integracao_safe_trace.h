#pragma once

#include <QString>

// The meat-traceability export of a romaneio's orders, as both document managers call it headless
// after authorising the romaneio's invoices (enviarXMLSafeTrace).
class IIntegracaoSafeTrace
{
public:
    virtual ~IIntegracaoSafeTrace() = default;

    // Returns when every order was taken, or when the company does not export; raises otherwise
    // (the romaneio is then pending and a notification is queued). xml comes back holding the
    // document of the last order handled; gravar keeps the documents in the database, which is
    // what the export sends.
    virtual void EnviarSafeTrace(QString& xml, bool gravar, double codigoEmpresa, double sequencialRomaneio) = 0;
};
