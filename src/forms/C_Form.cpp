/*
 * Holds no logic of its own: forms::SingleForm does the work, configured once by this constructor.
 */
#include "forms/C_Form.h"

TF_Single_Form::TF_Single_Form(QWidget* parent)
    : forms::SingleForm(parent,
                        {forms::kOlderGeneration, "F_Single_Form", QStringLiteral("Cerra la pantalla"),
                         QStringLiteral("&Salir"), forms::MemoEnter::MovesOn})
{}
