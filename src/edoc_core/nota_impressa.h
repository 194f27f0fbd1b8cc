#pragma once

#include "edoc_core/dados_cancelamento.h"

#include <QString>

class IAvisosUsuario;

// What the manager keeps for notes printed on paper forms: the user's printing preferences and
// the cancellation of a printed note (shared by both managers).

// The user's printing preferences, kept per entity of the user's employee row
// (`MERVA.USUARIO_PREFERENCIAS`). `id_usuario_preferencias` 0: no row yet.
struct PreferenciasUsuario
{
    double id_usuario_preferencias = 0;
    int utiliza_impressao_edoc = 0;
    QString impressora;
    double id_entidade = 0;
};

// The preferences of the employee whose user name is the database user (an empty row when there
// are none yet; entity 0 when the user is no employee).
PreferenciasUsuario carregarPreferenciasUsuario();
// Saves them at once: a new row takes the next `MERVA.SQ_USUARIO_PREFERENCIAS`.
void gravarPreferenciasUsuario(PreferenciasUsuario& preferencias);

// Cancels a note printed on a form ("Impressa", situation "A") in the database, after the
// cancellation dialog confirmed (`dados.cancelar`): the ERP's cancellation and the note made "C"
// with its cancellation date, in one transaction. A note in another situation is refused with a
// warning (false). On an error the user is shown where to read it (unless `codigoPais` is 5860),
// the work is rolled back and the error raised again.
bool cancelarNotaImpressa(double id_nota_fiscal, const TDadosCancelamento& dados, int codigoPais,
                          IAvisosUsuario& avisos);
