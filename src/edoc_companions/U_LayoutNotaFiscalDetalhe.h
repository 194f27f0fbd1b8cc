#pragma once

#include "edoc_core/relatorios/layout_nota.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QDoubleSpinBox;
class QSpinBox;
class QTableWidget;
class QToolButton;

// The designer of a print layout of notes on pre-printed forms ("Detalhes Layout Nota Fiscal"): the
// fields in a table (where each goes on the 18 x 18 cm form, its size, font and format) and the form
// drawn beside it with demonstration data. A click on the drawing moves the selected field there.
// The data sources are offered by their pipelines' names ("RBpp_NotaFiscal", "RBpp_ItemNota",
// "RBpp_Imprime_Comprovante_Retencao") with every field the printing fills; "&Incluir Campo" places
// the chosen one. "&Gravar" stores the layout in MERVA_FIS.LAYOUT_NOTA_FISCAL.LAYOUT.
class TF_LayoutNotaFiscalDetalhe : public QDialog
{
    Q_OBJECT
public:
    explicit TF_LayoutNotaFiscalDetalhe(QWidget* parent = nullptr);

    // Reads the layout of the row; false (with a message) when the row is gone or its text is no layout.
    bool abrir(double id_layout_nota_fiscal);
    LayoutNota layout() const;
    bool modificado() const { return m_modificado; }

    // Writes the layout unless another user changed it since it was read (then says so and keeps
    // the edits on screen); true when written.
    bool gravar();

    QLineEdit* DBEditDescricao;
    QTableWidget* grdCampos;
    QDoubleSpinBox* edAlturaLinha;
    QSpinBox* edLinhas;
    QLabel* lblPreview;
    QComboBox* cmbFonte;
    QListWidget* lstCampos;
    QToolButton* B_IncluirCampo;
    QToolButton* B_ExcluirCampo;
    QToolButton* B_Gravar;

protected:
    void done(int resultado) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void mostrarLayout(const LayoutNota& layout);
    void incluirCampo(const CampoLayoutNota& campo);
    void atualizarPreview();
    void mostrarCamposFonte();
    void incluirCampoDaFonte();

    double m_id = 0;
    QString m_original; // the stored text when read, to see another user's change
    bool m_modificado = false;
    bool m_carregando = false;
    double m_escala = 3; // pixels a millimetre in the drawing
};
