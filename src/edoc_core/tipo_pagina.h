#pragma once

namespace edoc {

// The pages of a document manager, in the order of its tabs.
enum class TipoPagina { NFe, CTe, NFSe, Romaneio, OrdemCompra, Viagem, MDFe, DFe };

} // namespace edoc
