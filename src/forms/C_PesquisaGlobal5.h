#pragma once

#include "forms/pesquisa_coluna.h"

#include <QPointer>

// The search dialog most screens use. A search that finds a single row chooses it; ROWID columns
// are neither shown nor offered; the caller may give an ordering column.
class TF_PesquisaGlobal5 : public forms::PesquisaPorColuna
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    QToolButton* B_Localiza;

    // Shows the rows of SQL and returns column ResultField of the chosen row, null when the user
    // cancels. DefaultField (position among the query's columns) and DefaultOperator (in the
    // list: "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>") count from 1.
    // A failing SQL text raises the database's error. `Params` bind the parameters SQL names.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField = QString(), const db::Params& Params = {});

    void B_LocalizaClick();
    void DBGrid1TitleClick(const QString& fieldName) override;

protected:
    QToolButton* searchButton() const override { return B_Localiza; }
    void searchClick() override { B_LocalizaClick(); }
};

extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

// The module's dialog; without one, forms::pesquisaIndisponivel.
TF_PesquisaGlobal5& pesquisaGlobal5();
