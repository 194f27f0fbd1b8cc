#pragma once

#include "edoc_core/retorno_manager.h"

// The fiscal-document server answers its times (authorisation, cancellation, closing) on its
// machine's clock; the documents keep them on the clock of their emitter's state, as the times
// the authority itself answers in kit mode. The state is the one the access key names.
TRetornoManager noRelogioDoEstado(TRetornoManager retorno);
// The same, reading the states through the connection `conexao` (the point of sale's).
TRetornoManager noRelogioDoEstado(TRetornoManager retorno, const QString& conexao);
