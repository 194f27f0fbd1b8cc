/*
 * Builds the older frame, with no use for applyGeneration's result.
 */
#include "forms/C_Global_Form.h"

TF_Global_Form::TF_Global_Form(QWidget* parent) : forms::ToolBarForm(parent)
{
    setObjectName(QStringLiteral("F_Global_Form"));
    applyGeneration(forms::kOlderGeneration);
}
