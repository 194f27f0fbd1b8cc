#pragma once

#include "edoc_core/exibir_log.h"

class IIntegracaoMonitoramento;
class IIntegracaoSafeTrace;

// The follow-ups of the romaneios that carry the outbound notes of the working selection (key list
// 1), handed to the logistics subsystem's services: the trip sent to the carrier's monitoring
// system, the monitored trip cancelled once none of its notes is invoiced, and the
// meat-traceability export. Each romaneio is handled on its own: a failure is logged (in red; the
// traceability export says nothing) and the next one follows; nothing raises to the caller.
// Without a service (nullptr) each romaneio the pass would hand over is logged in red as not sent.

// Romaneios whose carrier uses the monitoring system, with no note waiting and status 'P'.
void enviarXmlMonitoramentoViagem(IIntegracaoMonitoramento* servico, double codigoEmpresa, IExibirLog& log);
// Romaneios whose carrier uses the monitoring system, with no note waiting, status 'A' or 'M' and
// no invoiced note left.
void cancelarIntegracaoMonitoramento(IIntegracaoMonitoramento* servico, double codigoEmpresa, IExibirLog& log);
// Romaneios with an invoiced note of a customer that takes part in the traceability.
void enviarXmlSafeTrace(IIntegracaoSafeTrace* servico, double codigoEmpresa, IExibirLog& log);
