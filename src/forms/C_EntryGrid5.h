#pragma once

#include "forms/C_Global_Form5.h"

#include <QPointer>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TF_FiltroGlobal2;

namespace db {
class Query;
}
namespace forms {
class FormKeys;
}
namespace i18n {
class FormTranslation;
}
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// The base of every list screen: a tool bar with new, alter, delete, find, filter, print and exit
// (each also on the popup menu with its shortcut), the list's query MainTable, buttons enabled by
// the user's rights and the rows, a criteria filter kept between runs, sorting by a clicked column
// title and a printed listing of the grid.
//
// Deriving: in the constructor set MainTable's SQL text (with the lines "/* Clausula WHERE */"
// and "/* Clausula ORDER BY */" where the filter and the sort may rewrite it), build the grid over
// DS_MainTable in clientArea() and set Grid to it, connect its title clicks to CliqueTitulo (or
// CliqueTituloCxGrid for a sort that alternates ascending and descending), and end with your own
// FormCreate(). Override B_NovoClick, B_AlteraClick and B_ExcluiClick; override FormShow or the
// MainTable handlers calling the base's first. MainTable's other events are yours to set.
class TF_EntryGrid5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    QFrame* Template_Panel1; // holds the tool-bar strip
    QToolButton* B_Novo;
    QToolButton* B_Altera;
    QToolButton* B_Exclui;
    QToolButton* B_Localiza;
    QToolButton* B_Pesquisa_Principal; // hidden
    QToolButton* B_Filtro;
    QToolButton* B_Print;
    QToolButton* B_Sair;

    // Shown while the criteria filter limits the list, with how to change or clear it.
    QLabel* lblFiltroAtivo;

    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* Filtro1;
    QAction* Imprime1;
    QAction* Sair1;

    db::Query* MainTable; // cached updates
    ui::DataSource* DS_MainTable;
    db::Query* Q_Criterio_Filtro2; // the filter's criteria, kept between runs
    i18n::FormTranslation* siLang_F_EntryGrid5;

    // The grid "&Imprime" lists.
    QPointer<ui::DBGrid> Grid;

    forms::FormKeys& formKeys() const { return *m_keys; }

    // Enables the buttons and their menu items from the rights and the rows.
    void Ativa_Desativa_Botoes();
    // Whether the criteria filter limits the list now.
    bool filtroAtivo() const { return m_filtroAtivo; }

    // Orders the grid's query by the clicked column, then reopens it.
    void CliqueTitulo(ui::DBGrid& grid, int column);
    // The same, ascending on the first click on a column and alternating on the next ones.
    void CliqueTituloCxGrid(ui::DBGrid& pGrid, int column);

    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_LocalizaClick();
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Altera1Click();
    void Exclui1Click();
    void Filtro1Click();
    void Imprime1Click();
    void Sair1Click();

protected:
    void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    void FormDestroy();
    virtual void FormKeyPress(QChar& Key);

    virtual void MainTableAfterOpen();
    virtual void MainTableAfterPost();
    virtual void MainTableAfterDelete();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void mostraFiltroAtivo(bool ativo);

    bool m_filtroAtivo = false;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    QPointer<TF_FiltroGlobal2> F_FiltroGlobal2;
    forms::FormKeys* m_keys;
};
