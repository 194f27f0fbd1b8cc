#pragma once

#include "forms/single_form.h"

// The older generation's single window (see forms::SingleForm), with its own texts; Enter in a
// memo moves on to the next control as on any other control.
class TF_Single_Form : public forms::SingleForm
{
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget* parent = nullptr);
};
