#pragma once

// Inside the kit: the DAMDFE's own sections and its QR code.

#include "platform/kit/folha_auxiliar.h"
#include "platform/kit/arquivos_kit.h"

#include <QDomDocument>
#include <QImage>

namespace kit::auxiliar {

// The QR code of a text as a picture (libqrencode, error correction level M, a quiet zone of
// four modules, square pixels); a null picture for an empty text.
QImage codigoQr(const QString& texto);

// Everything of the manifest below the header: identification and protocol, the road modal (RNTRC,
// CIOT, totals), every vehicle and trailer with its owner, every driver, the toll vouchers, the
// route, the insurance, the documents and the observations, in Brazilian formats; rows grow to hold
// their texts and the sheet goes on to further pages ("FL" counts them).
void desenharDamdfe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                    const EstadoLocal& estado);

} // namespace kit::auxiliar
