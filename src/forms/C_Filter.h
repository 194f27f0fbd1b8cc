#pragma once

#include "forms/filter_form.h"

// The older small dialog (see forms::FilterForm): both buttons just close the form, and Enter in a
// memo stays there. A descendant that must tell the buttons apart overrides their handlers.
class TFilter : public forms::FilterForm
{
    Q_OBJECT
public:
    explicit TFilter(QWidget* parent = nullptr);

    QToolButton* B_OK;
    QToolButton* B_Cancela;

    virtual void B_OKClick();
    virtual void B_CancelaClick();
};
