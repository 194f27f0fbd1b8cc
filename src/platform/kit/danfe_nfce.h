#pragma once

// Inside the kit: the DANFE NFC-e's own sections.

#include "platform/kit/arquivos_kit.h"
#include "platform/kit/folha_auxiliar.h"

#include <QDomDocument>

namespace kit::auxiliar {

// Everything of the consumer's coupon below its header (which carries the QR code): the detail of
// the sale, the totals, the payments and the change, the consultation by access key at the
// state's address, the consumer, the number, series, issue and protocol, and the taxes.
void desenharDanfeNFCe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                       const EstadoLocal& estado);

} // namespace kit::auxiliar
