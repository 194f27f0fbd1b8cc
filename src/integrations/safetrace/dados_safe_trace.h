#pragma once

#include "integrations/safetrace/WSIntegracaoSafeTrace.h"

#include <QList>

// The traceability document of a romaneio's orders, read from the plant's deboning and slaughter
// tables on the shared connection; the slaughter side may be another unit's database, reached
// through its database link.
namespace safetrace {

// The romaneio's orders that take part: the order's company exports (INTEGRA_SAFE_TRACE 1) and
// its customer's group is active in traceability; pedido 0 means every one.
QList<qint64> pedidosSafeTrace(double sequencialRomaneio, double pedido = 0);

// The document of the romaneio's order (pedido 0: of every order). Any failure raises "Erro na
// geração dos dados de Integração Safe Trace: " + its text.
romaneio montarDadosSafeTrace(double pedido, double sequencialRomaneio);

// "9G990D000" with "." for decimals and "," for thousands, blanks trimmed ("1,234.500"); a value
// the mask cannot hold reads as the mask's width of "#".
QString pesoMascara(double valor);

} // namespace safetrace
