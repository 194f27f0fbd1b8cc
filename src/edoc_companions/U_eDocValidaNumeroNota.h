#pragma once

#include "forms/C_Filter5.h"

class QLineEdit;

// The number of the first note to be printed on pre-printed forms, typed by the user so that the
// forms in the printer match the numbering: the dialog closes with OK only on that number.
class TF_eDocValidaNumeroNota : public TFilter5
{
    Q_OBJECT
public:
    explicit TF_eDocValidaNumeroNota(QWidget* parent = nullptr);

    QLineEdit* Edit1;
    double v_numero_nota = 0; // the expected number

    void SpeedButton2Click() override;
};
