#pragma once

#include <QTextStream>

namespace host {

// What a document manager does after authorising a romaneio's invoices, as the host option
// --hand-off does it until the managers call it themselves: the trip sent to the company's layout-R
// monitoring service, then the orders' traceability documents exported. Each line the manager
// would log goes to `saida`. Needs the module synchronised (DBSync).
void entregarRomaneio(int codigoEmpresa, double sequencialRomaneio, QTextStream& saida);

// The cargo-insurance endorsement of a CT-e (its cancellation when the CT-e is cancelled), as
// --endorse does it: the outcome and the insurer's protocol or refusal go to `saida`. Returns
// false when the endorsement failed or was refused.
bool averbarCte(double idCte, QTextStream& saida);

} // namespace host
