#pragma once

#include "forms/toolbar_form.h"

// The frame of the current generation of forms: the tool-bar strip with its bottom separator.
class TF_Global_Form5 : public forms::ToolBarForm
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_Separator_1;
};
