#pragma once

#include "edoc_core/relatorios/carta_frete.h"

#include <QString>

namespace edoc {

// The question before freight letters printed before are printed again: caption "Reimpressão de
// Carta frete", Yes and No, and the box "Modo Rascunho." (`cbxModoRascunho`), ticked when it
// opens. Shown through the module's modal runner, so that tests answer it.
RespostaReimpressao perguntarReimpressaoCartaFrete(const QString& texto);

} // namespace edoc
