#pragma once

#include "forms/single_form.h"

// The base of every single window of the current generation (see forms::SingleForm): Enter in a
// memo stays in the memo.
class TF_Single_Form5 : public forms::SingleForm
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
};
