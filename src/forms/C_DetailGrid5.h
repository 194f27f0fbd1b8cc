#pragma once

#include "forms/C_Global_Form5.h"
#include "forms/close_action.h"

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace db {
class DataSet;
class Database;
} // namespace db
namespace i18n {
class FormTranslation;
}
namespace ui {
class DBGrid;
}
namespace forms {
class FormKeys;
}

// The three operations a list asks of its record editor.
enum class AcaoRegistro { Novo, Altera, Exclui };

// What the read-only mode set aside of one component, to give it back later.
struct TSavedObject
{
    QPointer<QObject> SavedObject;
    QString SavedClass; // the component's class name
    bool Enabled = true;
    bool ReadOnly = false;
};

// The template of every modal record editor. The list hands over its data set: NovoRegistro
// inserts a row into it, AlteraRegistro puts its current row into edit (read-only for a user
// without the right to change records), ConsultaRegistro shows the current row, and
// ExcluiRegistro deletes it; the first three show the editor modally. Grava writes the row in one
// database transaction.
//
// Deriving: build the controls in the constructor (in clientArea(), data-aware controls bound to
// the list's data source; more tool-bar buttons through addToolButton, which keeps "&Sair" last),
// set FirstTabField, and end it with your own FormCreate(). Exit handlers of data-aware edits are
// set with forms::setOnExit, so that ExecutaOnExit can run them before a save. Override FormShow
// (call the base's first), FormClose (call the base's last: it offers to save) and the button
// handlers where the editor needs to; OnCommit runs inside the saving transaction.
class TF_DetailGrid5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);
    ~TF_DetailGrid5() override;

    QToolButton* B_Novo;
    QToolButton* B_Grava;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Sair1;
    // For the descendants' detail grids (formKeys().setPopupMenu(grid, PopupMenu2)).
    QMenu* PopupMenu2;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;
    i18n::FormTranslation* siLang_F_DetailGrid5;

    // The caller's data set being edited; set by each entry routine.
    QPointer<db::DataSet> MainTable;
    // Focused when the form shows.
    QPointer<QWidget> FirstTabField;
    // Runs inside the saving transaction after the updates are applied: 0 after a save, 1 after a
    // delete. A failure rolls the transaction back.
    std::function<void(int)> OnCommit;
    // The user's rights on the screen, read by each entry routine.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    forms::FormKeys& formKeys() const { return *m_keys; }

    // Entry routines: each returns when the editor closes.
    void NovoRegistro(db::DataSet& MTable);
    void AlteraRegistro(db::DataSet& MTable);
    void ConsultaRegistro(db::DataSet& MTable);
    // Deletes the current row: with Pergunta the user is asked first; without it only a Retorno
    // of 6 (the dialog's Yes) deletes.
    void ExcluiRegistro(db::DataSet& MTable, bool Pergunta, int Retorno);
    // One of the three on the data set: a new row, or its current row changed or deleted (asking
    // first); with no current row only a new one is made.
    void ExecutaRegistro(AcaoRegistro acao, db::DataSet& MTable);

    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

    // For a data-aware grid's title click: sorts its query by the column's field.
    void CliqueTitulo(ui::DBGrid& Grid, int Column);

protected:
    void FormCreate();
    virtual void FormShow();
    void FormActivate();
    virtual void FormClose(TCloseAction& Action);
    virtual void FormKeyPress(QChar& Key);
    // Rows of the editor's own typable grids: one typed and not yet posted is a change like the
    // record's (asked about on leaving), written and checked before the record is saved, dropped
    // when the user leaves without saving.
    virtual bool detalhesPendentes() { return false; }
    virtual void gravaDetalhes() {}
    virtual void cancelaDetalhes() {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    db::DataSet& mainTable() const;
    db::Database& database() const;
    void readRights();
    void restoreSavedObjects();
    void saveObject(QObject* object, bool enabled, bool readOnly);
    bool ownsComponent(const QObject* object) const;
    void showAndCancelAfterwards();
    // Writes every grid cell still being typed to its field.
    void encerraEdicaoDasGrades();
    // Runs `muda` on the record and writes it in one transaction with OnCommit(`operacao`); on
    // failure rolls back, runs `recupera` and rethrows.
    void gravaNaTransacao(const std::function<void()>& muda, int operacao,
                          const std::function<void()>& recupera);

    // Entry 0 of the saved states: the read-only mode took the show handler off.
    bool m_showHandlerOff = false;
    std::vector<TSavedObject> SavedObjects;
    bool SaveObjectsNow = false;
    bool m_consulting = false;
    forms::FormKeys* m_keys;
};
