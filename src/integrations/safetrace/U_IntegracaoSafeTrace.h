#pragma once

#include "edoc_core/integracao_safe_trace.h"
#include "integrations/safetrace/biblioteca_safe_trace.h"

#include <QColor>
#include <QString>

class IExibirLog;

// The meat-traceability export of a romaneio: each order's document built, kept in the database
// (MERVA_VEN.SAFETRACE per romaneio, MERVA_VEN.SAFETRACE_PEDIDO per order) and handed to the
// traceability library; a failure leaves the romaneio pending and queues an e-mail notification.
namespace safetrace {

// Returns when every order was taken, or when the company does not export. Raises a missing
// setting's message (nothing written), or "Falha no envio do XML. Erro: " + the failure after
// marking the romaneio pending ('P') and queueing the notification. Orders sent before the failing
// one stay sent. `xml` comes back holding the last order's document (each order's document is
// built anew at every call, what comes in is not read). The library is DLLSafeTrace.so of the
// host's folder (frame::hostFolder), loaded for each document.
void EnviarSafeTrace(QString& xml, bool gravar, double codigoEmpresa, double sequencialRomaneio);

// One line of a caller's log: coloured and bold unless black.
void RegistrarLogSafeTrace(IExibirLog& log, const QString& texto, const QColor& cor);

// The managers' interface over the export.
class IntegracaoSafeTraceModulo : public IIntegracaoSafeTrace
{
public:
    void EnviarSafeTrace(QString& xml, bool gravar, double codigoEmpresa, double sequencialRomaneio) override
    {
        safetrace::EnviarSafeTrace(xml, gravar, codigoEmpresa, sequencialRomaneio);
    }
};

} // namespace safetrace
