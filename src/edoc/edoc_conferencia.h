#pragma once

#include "platform/report/document.h"

#include <QList>
#include <QString>

namespace edoc {

// The conference copies of the documents that have no valid auxiliary document yet (in typing, in
// process outside contingency, or cancelled with the stripe): a listing of the documents with the
// caption the preview or the printer needs, read through a key list of MERVA.CLAUSULA_IN.

// The CT-e of `ids` (key list 5 for electronic CT-e, 25 for manual ones): "DacteConferencia" or,
// for manual CT-e, "ppRCT".
report::Document conferenciaCTe(const QList<double>& ids, bool manual);

// The notes of `ids` (key list 5), `Relatorio`; the three captions ("Documento", "para",
// "Conferência", or "Documento", " ", "Cancelado") head the copy.
report::Document conferenciaNotas(const QList<double>& ids, const QStringList& legendas);

} // namespace edoc
