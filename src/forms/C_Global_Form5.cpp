#include "forms/C_Global_Form5.h"

#include <QFrame>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : forms::ToolBarForm(parent), Panel_Separator_1(new QFrame(Panel_ToolBar))
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFrameShape(QFrame::HLine);
    Panel_Separator_1->setFrameShadow(QFrame::Plain);
    // Under the tool bar, above the strip's bottom line.
    toolBarLayout()->insertWidget(toolBarLayout()->indexOf(Bevel_Panel), Panel_Separator_1);
}
