#pragma once

#include <QString>
#include <QVariant>

class QAbstractButton;
class QWidget;
class TF_MDFe;
namespace ui {
class DBEdit;
class DBText;
} // namespace ui

// The sub-forms of the manifest editor reach the lookup routines of the manifest list (F_MDFe)
// through these calls.
namespace mdfe {

// The open manifest list; an error when there is none.
TF_MDFe& listaManifestos();

// Gives the edit F3 for its search button (the list's ApertaF3).
void ligaF3(QWidget* edit, QAbstractButton* botao);
void btnPesquisa(const QString& SQL, ui::DBEdit* Edit, bool ExecutaSaida);
// The module's search over `sql` (result column 1, search column 2, word search) with the default
// operator given; the chosen value goes into the edit's field, whose exit handler runs when asked.
void pesquisaParaEdit(const QString& sql, ui::DBEdit* edit, int operadorPadrao, bool executaSaida);
void DBEditOnExit(const QString& Tabela, const QString& Coluna, const QString& SQL, ui::DBText* Texto,
                  const QVariant& Valor, const QString& Condicao, const QString& CampoChave);

} // namespace mdfe
