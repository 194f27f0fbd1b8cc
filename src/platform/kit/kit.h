#pragma once

#include "platform/kit/componentes.h"

#include <memory>

namespace kit {

// New components of the kit, with their design-time settings: homologation, normal mode,
// server-list download off, one printed copy, DAMDFE line delimiter "|". They work against the
// simulated tax authority in use (sim::SefazSimulada::atual()), looked up at each call, so every
// component and every manager shares one authority.
std::unique_ptr<IKitNFe> criarKitNFe();
std::unique_ptr<IKitCTe> criarKitCTe();
std::unique_ptr<IKitMDFe> criarKitMDFe();

} // namespace kit
