#pragma once

#include <QList>
#include <QString>
#include <functional>

class IAvisosUsuario;

// Notes on pre-printed paper forms, for the companies that do not issue NF-e: each selected note is
// printed with the layout of its order category and then counts as printed (situation "A").

// What the print run needs of the manager form.
struct FormularioNotaImpressa
{
    // The number confirmation (`TF_eDocValidaNumeroNota`): true only when the user typed `numero`,
    // the number the next form in the printer must carry.
    std::function<bool(double numero)> confirmarNumero;
    // Refreshes the page's list and ticks the selection again.
    std::function<void()> remarcarSelecao;
    // The user's preferred printer (`impressora` of the preferences); empty: the default printer.
    QString impressora;
};

// At most 50 notes, all in typing ("D"); the warnings name what is wrong.
bool validarSelecaoImpressao(const QList<double>& notas, IAvisosUsuario& avisos);

// Prints the notes in turn on 18 x 18 cm forms and marks each printed. The run stops at the first
// note whose category has no layout or that could not be marked; whatever happened, the selection
// is ticked again. Answers how many notes were printed and marked.
int imprimirNotasFormulario(const QList<double>& notas, const FormularioNotaImpressa& formulario,
                            IAvisosUsuario& avisos);

// The note's situation becomes "A" ("Impressa") in a transaction of its own; only a note still in
// typing is marked (another desktop may have changed it meanwhile). Raises the error
// "Problemas ao setar a situação da Nota para Impressa! " with the reason.
void setarNotaImpressa(double id_nota_fiscal);
