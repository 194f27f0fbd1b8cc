#pragma once

#include <QString>
#include <functional>

// The duplicate layouts of the documents button ("imprime_duplicata" of the configuration): the
// standard report, none, or an installation's own layout. Installations register their layouts
// by name here; a name registered without a routine is an accepted layout whose printing this
// module does not carry.
using RotinaDuplicata = std::function<void()>;

void registrarLayoutDuplicata(const QString& nome, RotinaDuplicata rotina);
void removerLayoutsDuplicata();

enum class LayoutDuplicata { Padrao, Nenhum, Instalacao };

// The layout `imprime_duplicata` names (any case). An installation layout runs its routine here;
// when it has none, or the routine fails, the error "Não foi possível executar a impressão da(s)
// duplicata(s)!" is shown and the run goes on. A name no installation registered warns that it is
// not homologated and aborts silently.
LayoutDuplicata imprimirDuplicatasLayout(const QString& imprime_duplicata);
