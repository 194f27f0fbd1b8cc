#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QColor>
#include <QString>

// One progress-log line.
struct LinhaLog
{
    QString texto;
    QColor cor;
};

// The log line of one document's result: prefix, number and the authority's answer, green for an
// authorisation, a cancellation or a contingency issue, red for a document left in process, in
// typing or denied, black otherwise.
LinhaLog linhaRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo);
void exibirRetornoDocumento(IExibirLog& log, const TRetornoManager& retorno, const QString& prefixo);

// One row of the ERP's action log (MERVA.LOG_MERVA): the database user, the server's date and time
// and the three texts. A failed write is silent.
void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
