#pragma once

#include "edoc_core/dados_cancelamento.h"

#include <QString>

class IAvisosUsuario;

// The cancellation of a note printed on a paper form (shared by both managers); the printer it is
// printed on is the user's preference (preferencias_impressao.h).

// Cancels a note printed on a form ("Impressa", situation "A") in the database, after the
// cancellation dialog confirmed (`dados.cancelar`): the ERP's cancellation and the note made "C"
// with its cancellation date, in one transaction. A note in another situation is refused with a
// warning (false). On an error the user is shown where to read it (unless `codigoPais` is 5860),
// the work is rolled back and the error raised again.
bool cancelarNotaImpressa(double id_nota_fiscal, const TDadosCancelamento& dados, int codigoPais,
                          IAvisosUsuario& avisos);
