#pragma once

#include "forms/filter_form.h"

// The small dialog of the current generation (see forms::FilterForm): each button takes the focus
// away from the control being edited (so it hands over its text) before the form closes with its
// result. Enter moves to the next control, from a memo too.
class TFilter5 : public forms::FilterForm
{
    Q_OBJECT
public:
    explicit TFilter5(QWidget* parent = nullptr);

    QToolButton* SpeedButton2; // "&OK"
    QToolButton* SpeedButton1; // "&Cancela"

    virtual void SpeedButton2Click();
    virtual void SpeedButton1Click();
};
