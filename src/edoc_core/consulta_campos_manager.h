#pragma once

#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipo_pagina.h"

#include <QString>
#include <QStringList>

// A consult line of the fiscal-document server read by the names its request put in `Campos`, in
// that order, split on `delimitador`: each field lands in the member its name stands for
// (nprotenvio, chave, cstat, motivo/xmotivo, situacao, envemail, email/emailtomador,
// dtCancelamento, dtAutorizacao, nmdf/nnf/numero/nct, serie, nprotcanc, dtEncerramento, nprotenc;
// names the record has no member for are skipped). Reading by name keeps a list without `cstat`
// from shifting every later field. The key's parts and the status letter of `pagina` follow, as
// for any consult line. A blank line gives an empty record (only `id_documento`); a line without
// the delimiter raises.
void lerRetornoPorCampos(const QString& linha, const QString& campos, const QString& delimitador,
                         TRetornoManager& resultado, double id, edoc::TipoPagina pagina);
