#pragma once

#include "forms/pesquisa_base.h"

#include <QPointer>
#include <QVariantList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The older search dialog, on a query that the caller prepares: its SQL text holds the parameter
// WordSearch when the search panel is wanted (set WordSearch), which takes the search word in
// upper case with "%" around it, after it or before it.
//
//   F_PesquisaGlobal->Query->setSqlText("SELECT ... WHERE UPPER(NOME) LIKE :WordSearch");
//   F_PesquisaGlobal->ResultField = 1;
//   F_PesquisaGlobal->WordSearch = true;
//   const QVariant codigo = F_PesquisaGlobal->Open(); // null: cancelled
class TF_PesquisaGlobal : public forms::PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Word_Search;
    QPushButton* B_Pesquisa;
    QRadioButton* RadioButton1; // "Conteúdo"
    QRadioButton* RadioButton2; // "Iniciado por"
    QRadioButton* RadioButton3; // "Finalizado por"
    QMenu* PopupMenu2;
    QAction* Pesquisar2;

    // Column ResultField of the chosen row, null when the user cancels; GetResults then gives
    // every column of that row.
    QVariant Open();
    QVariant GetResults(int index) const; // from 1

    void FormShow();
    void B_PesquisaClick();
    void Pesquisar1Click() override;
    void Pesquisar2Click();
    void DBGrid1TitleClick(const QString& fieldName) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void defineParametro();

    QVariantList Results;
};

extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
