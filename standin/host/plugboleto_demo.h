#pragma once

namespace host {

// Writes into the user's own "mdfe.ini" the bank-slip API's demo settings that are missing there:
// the stand-in's addresses on loopback (scripts/run starts it on those ports), the demo software
// house's CNPJ and the demo company's CNPJ. A value already set is kept. The token is never
// written: scripts/run hands it over in MDFE_PLUGBOLETO_TOKEN.
void prepararPlugBoletoDemonstracao();

} // namespace host
