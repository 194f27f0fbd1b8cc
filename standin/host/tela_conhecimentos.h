#pragma once

#include <QList>

namespace host {

// The ERP's CT-e screen (or its trip screen) handing its selection to the document manager: key
// list 15 with the CT-e (14 with the trips), the company's manager from the factory, and
// gerenciarCTe (gerenciarViagem). A raised message is shown as that screen shows it. Needs the
// module synchronised (DBSync): it runs on the module's shared connection.
void gerenciarConhecimentos(int codigoEmpresa, const QList<qint64>& conhecimentos, const QList<qint64>& viagens);

} // namespace host
