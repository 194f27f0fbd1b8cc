#pragma once

#include "forms/pesquisa_coluna.h"

#include <QPointer>

// A search dialog like TF_PesquisaGlobal5 that stays open whatever a search finds, shows every
// column (ROWID included) and searches on Enter anywhere on its search panel.
class TF_PesquisaGlobal2 : public forms::PesquisaPorColuna
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    QToolButton* B_Pesquisa;

    // As TF_PesquisaGlobal5::Open, without an ordering column; the operators are listed as
    // "Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>".
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void B_PesquisaClick();
    void DBGrid1TitleClick(const QString& fieldName) override;

protected:
    QToolButton* searchButton() const override { return B_Pesquisa; }
    void searchClick() override { B_PesquisaClick(); }
};

extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

// The module's dialog; without one, forms::pesquisaIndisponivel.
TF_PesquisaGlobal2& pesquisaGlobal2();
