#pragma once

#include "platform/report/document.h"

#include <QList>

namespace edoc {

// The conference copies of the documents that have no valid auxiliary document yet (in typing, in
// process outside contingency, or cancelled with the stripe), drawn by the reports both managers
// share, read through a key list of MERVA.CLAUSULA_IN.

// The CT-e of `ids` (key list 5 for electronic CT-e, 25 for manual ones): "DacteConferencia" or,
// for manual CT-e, "ppRCT".
report::Document conferenciaCTe(const QList<double>& ids, bool manual);

// The notes of `ids` (key list 5): `Relatorio`, or `RelatorioNFSe` for invoices. Each note's page
// says whether it is a copy for conference or a cancelled one; an invoice's copy is always for
// conference.
report::Document conferenciaNotas(const QList<double>& ids, bool nfse);

} // namespace edoc
