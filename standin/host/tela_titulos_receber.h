#pragma once

#include <QList>

namespace host {

// The ERP's receivables screen asking for the slips of the titles its user selected: key list 10
// filled with them, the slip form run from that screen (origin "M", errors raised), the slips
// stored, e-mailed and opened or printed as one file. A raised message is shown as that screen
// shows it. Titles whose account registers its slips with the bank-slip web API go there instead
// (titulos_plugboleto.h). Needs the module synchronised (DBSync): it runs on the module's shared
// connection.
void geraBoletosTitulosReceber(const QList<qint64>& titulos);

} // namespace host
