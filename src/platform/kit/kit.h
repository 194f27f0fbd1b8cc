#pragma once

#include "platform/kit/componentes.h"

#include <memory>

namespace kit {

// New components of the kit, with their design-time settings: homologation, normal mode,
// server-list download off, one printed copy, DAMDFE line delimiter "|". They reach the tax
// authority's web services at the addresses of their INI file (servicos_sefaz.h), through the
// transport in use (cliente_sefaz.h).
std::unique_ptr<IKitNFe> criarKitNFe();
std::unique_ptr<IKitCTe> criarKitCTe();
std::unique_ptr<IKitMDFe> criarKitMDFe();

} // namespace kit
