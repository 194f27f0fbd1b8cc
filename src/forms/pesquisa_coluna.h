#pragma once

#include "forms/pesquisa_base.h"
#include "forms/pesquisa_sql.h"
#include "platform/db/params.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace forms {

// The search dialogs over a caller's SQL text with a column search: the search word, the column,
// the operator and the case of the comparison. The query is the caller's text wrapped as
// "SELECT * FROM (...)" under the WHERE and ORDER BY markers, so searches and title clicks only
// ever rewrite what follows the markers.
class PesquisaPorColuna : public PesquisaBase
{
    Q_OBJECT
public:
    QLineEdit* Word_Search;
    QComboBox* ComboBox1; // column
    QComboBox* ComboBox2; // operator
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QMenu* PopupMenu2;
    QAction* Localizar1;

    void Localizar1Click(); // Enter in the search panel: search, then the grid
    void Pesquisar1Click() override;

    // What tells the dialogs apart.
    struct Estilo
    {
        QStringList operadores;         // in list order
        QString pesquisarCaption;       // the F3 item
        QString localizar1Caption;      // the Enter item of the panel
        bool menuDoPainel = false;      // Enter searches anywhere on the panel, not only in the word
        bool ocultaRowid = false;       // ROWID neither in the grid nor among the columns
        bool escolheLinhaUnica = false; // a search that finds one row chooses it
    };

protected:
    PesquisaPorColuna(QWidget* parent, const Estilo& estilo);

    // `Params` give the values of the caller's own parameters in SQL (what the user typed
    // elsewhere never goes into the text); they stay bound through searches and orderings.
    QVariant abre(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField, const db::Params& Params = {});
    void pesquisa();
    void ordenaPor(const QString& fieldName);

    // The dialog's search button and its named handler.
    virtual QToolButton* searchButton() const = 0;
    virtual void searchClick() = 0;

private:
    pesquisa::Caixa caixa() const;
    void ocultaColunasRowid();

    Estilo m_estilo;
};

// The module's search dialogs are created at its start-up: a search asked for without one (the
// module not loaded, or shutting down) raises "A pesquisa do módulo não está disponível.".
[[noreturn]] void pesquisaIndisponivel();

} // namespace forms
