#pragma once

#include <QString>

// The billing-date control of the host's invoicing: every day of invoicing is opened and later
// closed per company (MERVA_FIS.CONTROLE_DATA_FATURAMENTO), and a note may be sent only on the open
// day chosen on the host's main screen. Both document managers check each note's exit date here.

// Both dates in the short date form ("dd/mm/yyyy"). Shows the error and aborts silently when the
// note may not be invoiced on that billing date; a billing date that is no date raises.
void validarDataFaturamento(const QString& dataFaturamento, const QString& dataNota, double codigoEmpresa);
