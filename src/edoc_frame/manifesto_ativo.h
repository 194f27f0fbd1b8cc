#pragma once

#include <QString>

namespace edoc {

// The status description of a manifest that carries the document and is neither in typing nor
// cancelled (a CT-e, or a note when `id_cte` is 0); empty when none does. The cancellations of
// NF-e and CT-e refuse such a document with this description.
QString descricaoMDFeAtivo(double id_cte, double id_nota_fiscal);

} // namespace edoc
