#pragma once

// Inside the authority's stand-in: the NFC-e's own checks.

#include "standin/services/sefaz/autoridade_interna.h"

namespace standin::sefaz::interno {

// The QR code of an NFC-e (model 65, QR code version 2) as the state checks it, in its order:
// present (394), at the state's address (395), its version (398) and every parameter of it (396),
// the key and environment of the note (and, issued offline, its day, total and digest) (397),
// the CSC's id registered for the emitter (462), the hash over the state's copy of the CSC (464),
// and the address of the consultation by key (878). Nothing for a note of another model.
std::optional<Recusa> verificarQrCodeNFCe(const Contexto& contexto, const Identidade& id);

} // namespace standin::sefaz::interno
