#pragma once

namespace host {

// Writes into the user's own "CobreBemX.ini" the slip component's licence of the demo's component
// account (Banco do Brasil, agency 1234-5, account 67890-1: title 9008) when that account has none.
// A licence already there is kept.
void prepararCobreBemXDemonstracao();

} // namespace host
