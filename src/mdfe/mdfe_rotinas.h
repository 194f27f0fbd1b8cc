#pragma once

#include "platform/db/params.h"

#include <QString>
#include <QVariant>

class QAbstractButton;
class QWidget;
namespace db {
class Field;
}
namespace ui {
class DBEdit;
}

// The lookup routines of the manifest screens: the F3 shortcut of a search button, a search whose
// result goes into a data-aware edit, a code-to-description lookup into a data-aware text, and a
// product's GTIN. They keep nothing: they read and write the fields of whatever record the caller's
// controls are bound to. The list offers them under the same names.
namespace mdfe {

// F3 (Qt::Key_F3) runs the button's click handler, also on a disabled button: the handlers check
// their own edit. Other keys do nothing.
void ApertaF3(int Key, QAbstractButton* botao);
// Gives the edit F3 for its search button.
void ligaF3(QWidget* edit, QAbstractButton* botao);
// The module's search over `SQL` (result column 1, search column 2, word search, "Contendo"); the
// chosen value goes into the edit's field and, when asked, the edit's exit handler runs.
// `parametros` bind the parameters the text names.
void btnPesquisa(const QString& SQL, ui::DBEdit* edit, bool executaOnExit, const db::Params& parametros = {});
// The same with another default operator.
void pesquisaParaEdit(const QString& sql, ui::DBEdit* edit, int operadorPadrao, bool executaSaida,
                      const db::Params& parametros = {});
// `controle` is a data-aware text, edit or memo whose field takes the description of `valor`: from
// `SQL` (its parameter `campoChave` bound to the value) or, without one, from `coluna` of `tabela`
// by `campoChave` under `condicao`. None or an empty value clears the field.
void DBEditOnExit(const QString& tabela, const QString& coluna, const QString& SQL, QWidget* controle,
                  const QVariant& valor, const QString& condicao, const QString& campoChave);
// The product's GTIN for the company; empty when none.
QString BuscaGTINProduto(int codigoEmpresa, int codigoProduto);

// What the editor's pages share in their checks: a field counts as empty when null or blank, and
// a refusal shows its message as an error and stops the action.
bool vazio(const db::Field& campo);
[[noreturn]] void recusa(const QString& texto);

} // namespace mdfe
