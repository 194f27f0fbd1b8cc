#pragma once

#include <QString>
#include <QVariant>

class QGridLayout;
class QWidget;
namespace db {
class DataSet;
}
namespace ui {
class DataSource;
class DBEdit;
class DBText;
} // namespace ui
class QToolButton;

// What the three document sub-forms of the manifest editor share: the municipality and recipient
// searches and lookups, and the builders of their lines.
namespace mdfe::documento {

QString pesquisaMunicipio();
// The entities, listed by their id (CT-e and paper CT) or by their code (NF-e).
QString pesquisaEntidadePorId();
QString pesquisaEntidadePorCodigo();
void focaSePuder(QWidget* controle);

// Controls of one line of a sub-form, laid out as label, edit, search button and description.
ui::DBEdit* novoEdit(QWidget* pai, const char* nome, ui::DataSource* fonte, const char* campo);
ui::DBText* novoTexto(QWidget* pai, const char* nome, ui::DataSource* fonte, const char* campo);
QToolButton* novoBotaoPesquisa(QWidget* pai, const char* nome);
void linha(QGridLayout* grade, const QString& rotulo, QWidget* edit, QWidget* botao = nullptr,
           QWidget* descricao = nullptr);

// Exit of an unloading-municipality edit: the city's name, and for an id other than 0 its IBGE
// code and state.
void saidaMunicipioDescarregamento(db::DataSet& documento, ui::DBText* texto);
// A cancelled ("C") or denied ("G") CT-e travels on no manifest: warns and stops.
void recusaCTeNaoTransportavel(const QString& situacao);
// The same check for the CT-e of a document row, found by its id or, without one, by its key.
void recusaCTeNaoTransportavel(const QVariant& idCte, const QString& chave);

// Exit of a recipient edit bound to the entity id: its name, then the active-entity check.
void saidaDestinatarioPorId(db::DataSet& documento, ui::DBText* texto);

} // namespace mdfe::documento
