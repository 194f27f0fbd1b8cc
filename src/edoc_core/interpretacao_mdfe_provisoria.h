#pragma once

#include "edoc_core/retorno_manager.h"

#include <QString>

// Stand-ins, private to the MDF-e send, for the kit-mode manager's reply routines that the manager
// frame's work provides (the exception check of the kit's replies and the interpretation of a
// parsed reply). They do what the MDF-e send needs of them, under the same rules; the send moves to
// the shared routines when they land, and this file goes.
namespace edoc::provisorio {

// Raises when the reply holds "EXCEPTION" in any letter case: the message is the field after the
// first delimiter, one blank and the rest after the next one; without a delimiter, one blank and
// the whole reply.
void validaException(const QString& retorno, const QString& delimitador);

// The stored result of one document from its parsed reply: the access key's parts, the return
// code and text, the status letter of the cStat, dates, protocols and the reply. Sent under the
// issue mode "CONTINGENCIA", a reason text holding "REGISTRADA" keeps the manifest in process
// (code 999, "MDFe emitido em Contingência"). A failure raises "Atenção! O Manager eDoc encontrou
// problemas com esta NFe! Verifique! " and its message on a new line.
TRetornoManager interpretarRetornoManager(int id, const TRetornoManager& retorno, const QString& modo);

} // namespace edoc::provisorio
