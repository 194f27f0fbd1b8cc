#pragma once

namespace host {

// The trip monitoring's settings of the demo in "mdfe.ini" beside the host ([MonitoramentoViagem]):
// the application code the Trafegus stand-in expects and the SMP stand-in's address, each written
// only when absent, so an installation's own values stay.
void prepararMonitoramentoDemonstracao();

} // namespace host
