#pragma once

#include "forms/C_Global_Form5.h"

#include <QPointer>
#include <QVariant>

class QAction;
class QFrame;
class QMenu;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui
namespace forms {
class FormKeys;
}

// Whether a search dialog shows its search panel.
enum pgStyle { pgSingle, pgWordSearch };

namespace forms {

// What the shared search dialogs have in common: the query and its read-only grid, "&OK",
// "&Cancela" and the hidden "&Tabela" on the tool bar, the popup menu of the form and the grid
// (search F3, OK Enter, Cancela Esc) and the search panel. A double click in the grid is OK.
class PesquisaBase : public TF_Global_Form5
{
    Q_OBJECT
public:
    db::Query* Query;
    ui::DataSource* DataSource1;
    ui::DBGrid* DBGrid1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Tabela;
    QMenu* PopupMenu1;
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;
    QFrame* Panel1;

    int ResultField = 0;
    bool WordSearch = false;
    QPointer<QWidget> TableForm; // kept for callers; the dialogs do not use it

    forms::FormKeys& formKeys() const { return *m_keys; }

protected:
    PesquisaBase(QWidget* parent, const QString& pesquisarCaption);

public:
    // F3: the click of the dialog's search button.
    virtual void Pesquisar1Click() = 0;
    virtual void DBGrid1TitleClick(const QString& fieldName) = 0;

protected:
    // Column ResultField (from 1) of the current row; refused when the query has no such column.
    QVariant resultValue() const;
    // Shown, the dialog takes the width its columns need to show their titles and values whole
    // (never less than its own, never more than the screen offers), before it reaches the screen.
    void showEvent(QShowEvent* event) override;
    void ajustaLarguraAsColunas();

private:
    forms::FormKeys* m_keys;
};

} // namespace forms
