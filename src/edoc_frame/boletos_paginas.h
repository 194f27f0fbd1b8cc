#pragma once

#include "edoc_core/nfe/boletos_notas.h"

namespace edoc {

class MolduraEdoc;

// The notes' slip titles as the manager's pages give them (BoletosNotas::Pagina): on the romaneio
// page the romaneios of its list, on the NF-e page its current note. The lists keep their current
// row.
BoletosNotas::Pagina paginaBoletosNotas(const MolduraEdoc& moldura);

} // namespace edoc
