#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>

// The trip-monitoring trigger of the romaneio page: after the NF-e send of romaneio notes, the
// romaneios whose company uses trip monitoring are handed to the logistics subsystem's
// trip-monitoring service, one at a time, through this interface.
class IMonitoramentoViagem
{
public:
    virtual ~IMonitoramentoViagem() = default;

    struct Retorno
    {
        bool viagemFaturada = false; // the service accepted the trip
        QString mensagem;            // the service's answer or error
    };
    // Reads the company's monitoring layout and sends the romaneio's trip.
    virtual Retorno enviarViagem(int codigoEmpresa, double sequencialRomaneio) = 0;
};

// The pass over the romaneios of key list 14 whose company monitors trips (layout 'T' or 'A'):
// every romaneio (its master romaneio when transshipped) with no note waiting for approval and a
// pending monitoring status ('P' or 0) goes to `monitoramento` with `codigoEmpresa`, the company of
// the page's current document. Each outcome is logged; a failure is logged in red and the next
// romaneio follows. Without a service (nullptr) each such romaneio is logged as not sent.
void integrarMonitoramentoViagem(IMonitoramentoViagem* monitoramento, int codigoEmpresa, IExibirLog& log);

// Whether an order of the romaneio has an item with an entry stock account, product, boxes,
// material and EFD item type.
bool romaneioPossuiItensComLote(double sequencial_romaneio);
