/*
 * Applies the generation during member initialisation, because that call returns the separator.
 */
#include "forms/C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : forms::ToolBarForm(parent), Panel_Separator_1(applyGeneration(forms::kCurrentGeneration))
{
    setObjectName(QStringLiteral("F_Global_Form5"));
}
