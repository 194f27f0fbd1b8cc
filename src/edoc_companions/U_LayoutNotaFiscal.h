#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QToolButton;

// The list of print layouts of notes on pre-printed forms ("Layout Nota Fiscal"): a new layout
// takes its id from MERVA_FIS.SQ_LAYOUT_NOTA_FISCAL and the typed description (upper case); "alter"
// opens the designer (TF_LayoutNotaFiscalDetalhe) on the current row; "delete" asks first.
class TF_LayoutNotaFiscal : public QDialog
{
    Q_OBJECT
public:
    explicit TF_LayoutNotaFiscal(QWidget* parent = nullptr);

    void atualizar(); // reads the layouts again, keeping the current one
    double idAtual() const; // 0 without a row

    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();

    QTableWidget* grdLayouts;
    QLineEdit* edDescricao; // the description of a new layout
    QToolButton* B_Novo;
    QToolButton* B_Altera;
    QToolButton* B_Exclui;
};
