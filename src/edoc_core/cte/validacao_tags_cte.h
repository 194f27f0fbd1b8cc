#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>

// The values the authority most often refuses in a CT-e, checked before it is built and sent: the
// vehicles' capacity and federation units, and the ICMS fields its tax situation requires. Each
// fault is a red line in `log` (an empty red line before the first); `documento` names the CT-e in
// the lines (the send passes its access key). True when no fault was found. A CT-e without
// vehicles gets a black line and is not refused for it.
bool validarTagsCTe(const QString& documento, double id_cte, IExibirLog& log);

// A federation unit of the check's list (the states, DF and "FN"; compared in capitals, each code only at
// the start of a pair); an empty text is valid.
bool validarUF(const QString& uf);
