#pragma once

class IImplementsEdoc;
class QWidget;

namespace db {
class Query;
} // namespace db
namespace ui {
class DataSource;
} // namespace ui

namespace edoc {

// "Observações" of the notes' pages of both managers: the selection checked (notes in typing; a
// cancelled one lets the dialog open to be looked at), the observations of its first note read
// into `Q_Observacoes` (cached updates, fed to the dialog through `DS_Observacoes`) and the
// observation dialog shown, owned by `dono`.
void abrirObservacoesNotas(db::Query& selecao, db::Query& Q_Observacoes, ui::DataSource* DS_Observacoes,
                           IImplementsEdoc& gerenciador, QWidget* dono);

} // namespace edoc
