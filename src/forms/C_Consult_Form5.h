#pragma once

#include "forms/C_Form5.h"

class QToolButton;

namespace report {
class PrintDialog;
}
namespace ui {
class DBGrid;
}

// The base of the consultation windows: "&Localizar", "&Detalhes", "&Imprime" and a hidden
// "&Gráfico" beside "&Sair", a print dialog, and sorting by a clicked column title.
//
// Deriving: as TF_Single_Form5; connect the buttons your window uses, and call the base's
// B_LocalizaClick first from your own (it takes the focus away from the active control).
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);

    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico; // hidden
    report::PrintDialog* PrintDialog1;

    virtual void B_LocalizaClick();
    // For a data-aware grid's title click: sorts its query by the column's field.
    void CliqueTitulo(ui::DBGrid& Grid, int Column);

protected:
    void FormCreate();
};
