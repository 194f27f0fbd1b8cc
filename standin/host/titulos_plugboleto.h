#pragma once

#include <QList>

namespace host {

// The receivables screen's slips of the titles whose account registers them with the bank-slip
// web API: the titles registered (key list 10), their PDFs fetched and stored (origin
// "FINANCEIRO", screen "TITULOS_RECEBER") and the first title's slip opened. Answers the other
// titles, whose slips the system makes itself. Failures raise.
QList<qint64> geraBoletosPlugBoleto(const QList<qint64>& titulos);

} // namespace host
