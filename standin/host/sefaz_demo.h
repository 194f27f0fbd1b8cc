#pragma once

#include <QString>

namespace host {

// The demo's documents that its data gives as authorised (or as sent and awaiting the answer) are
// sent once, when the demo database is made, through the kit to the tax authority's stand-in
// working on its state file "<data>/kit/sefaz.sqlite": its manifests, NF-e and CT-e of every company
// with a certificate, signed with that company's certificate. The authority then knows them with
// their protocols, and cancelling, closing, resolving or printing them works as on any document sent
// from the workspace. The authorised ones keep the signed XML with the authority's protocol; those
// the data gives as in process stay so, for "Resolve" to fetch their answer; those it gives as
// closed or cancelled are closed or cancelled at the authority right after, keeping their signed
// XML. Runs after prepararKitDemonstracao (the kit's INI files and the companies' certificates); a
// document the authority refuses is left as the data gave it and named on the error output.
void semearSefazDemonstracao(const QString& caminhoBanco);

} // namespace host
