#pragma once

#include <QString>

class QObject;

namespace standin {

class ServidorHttpGravado;

// Writes a line to standard error for each request the service records ("checkout: PUT
// /api/public/v2/orders/<n>/capture -> 200"), looking every 200 ms for as long as `dono` lives:
// the demo's services log.
void escreverRequisicoesNoDiario(QObject* dono, ServidorHttpGravado& servidor, const QString& nome);

} // namespace standin
