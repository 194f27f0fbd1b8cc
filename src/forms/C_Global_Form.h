#pragma once

#include "forms/toolbar_form.h"

// The frame of the older generation of forms: the tool-bar strip without a separator.
class TF_Global_Form : public forms::ToolBarForm
{
    Q_OBJECT
public:
    explicit TF_Global_Form(QWidget* parent = nullptr);
};
