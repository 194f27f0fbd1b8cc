#pragma once

namespace host {

// The trip monitoring's settings of the demo in the user's own "mdfe.ini" ([MonitoramentoViagem]):
// the application code the Trafegus stand-in expects and the SMP stand-in's address, each written
// only when absent, so an installation's own values stay.
void prepararMonitoramentoDemonstracao();

} // namespace host
