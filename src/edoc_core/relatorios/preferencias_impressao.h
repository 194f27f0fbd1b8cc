#pragma once

#include <QString>
#include <QStringList>

// The user's printing preferences, one row of `MERVA.USUARIO_PREFERENCIAS` shared by both
// managers: whether documents are printed by the fiscal-document server's printer service
// ("Utilizar Gerenciador eDoc", server mode) and the printer (`impressora`: the one the kit-mode
// manager's printer list chose, or one of the company's `impressoras_edoc`).

// The preferences of the employee whose user name is the database user, kept per entity of the
// employee row; `USUARIO` is still filled for the readers by user. A user who is no employee
// (entity 0) keeps a row of his own, by user. `id_usuario_preferencias` 0: no row yet.
struct PreferenciasUsuario
{
    double id_usuario_preferencias = 0;
    int utiliza_impressao_edoc = 0;
    QString impressora;
    double id_entidade = 0;
};

// The user's row (an empty one when there is none yet); a row kept by user only, from before the
// rows were kept per entity, is taken over.
PreferenciasUsuario carregarPreferenciasUsuario();
// Saves them at once: a new row takes the next `MERVA.SQ_USUARIO_PREFERENCIAS`.
void gravarPreferenciasUsuario(PreferenciasUsuario& preferencias);

struct ListaImpressorasEdoc
{
    QStringList nomes;
    int selecionada = -1; // -1 when there is none
};

// The trimmed non-blank names of `impressoras`; the last one equal to `impressoraUsuario` is
// selected, else the first.
ListaImpressorasEdoc carregarImpressorasEdoc(const QString& impressoras, const QString& impressoraUsuario);

// The printer the kit-mode NF-e names for its DANFE: the user's `IMPRESSORA` when his row prints
// through the module's own printing (`UTILIZA_IMPRESSAO_EDOC` 1); empty otherwise.
QString impressoraEdocUsuario();

// The server-mode manager's view of the same row.
struct PreferenciaImpressao
{
    bool utilizaImpressaoEdoc = false;
    QString impressora;
};
PreferenciaImpressao lerPreferenciaImpressao();
// Written when the manager closes: a user without a row gets one.
void gravarPreferenciaImpressao(const PreferenciaImpressao& preferencia);
