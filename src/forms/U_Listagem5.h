#pragma once

#include "forms/U_Relatorio_Default5.h"

namespace ui {
class DBGrid;
}

// A conference listing of a grid, laid out at run time: a column title and a detail text per
// grid column, as wide as the column on screen. The page turns to landscape when the columns do
// not fit across a portrait page; a column that fits on neither is left out.
//
//   TF_Listagem5 listagem;
//   listagem.CriaRelatorio(grdEntidades);
//   listagem.QRLabel1.Caption = QStringLiteral("Listagem Entidades");
//   listagem.Preview(this);
class TF_Listagem5 : public TF_Relatorio_Default5
{
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* parent = nullptr);

    Banda ColumnHeaderBand1{QColor(192, 192, 192)};
    Banda DetailBand1{QColor(Qt::white)};

    // Builds the columns from the grid's visible columns, in the order shown; a grid without a
    // data set gives no listing.
    void CriaRelatorio(ui::DBGrid* Grid);
};
