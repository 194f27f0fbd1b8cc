#pragma once

#include "forms/C_Print_Form5.h"

class QCheckBox;

// Which receipts to produce for the selected notes (the delivery receipt, the list of signed stubs)
// and whether to preview or print them. The opener shows it modally and, on OK, prints what is
// ticked, previewed when `vVisualiza`.
class TF_eDoc_Impressao_Comprovantes : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_eDoc_Impressao_Comprovantes(QWidget* parent = nullptr);
    ~TF_eDoc_Impressao_Comprovantes() override;

    QCheckBox* cbxComprovanteEntrega;
    QCheckBox* cbxRelacaoCanhotos;
    bool vVisualiza = false;

    void FormShow() override;
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void B_SairClick() override;

private:
    void escolher(bool visualiza);
};
