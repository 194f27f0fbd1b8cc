#include "forms/C_Filter5.h"

#include "platform/ui/guarded.h"

#include <QToolButton>

TFilter5::TFilter5(QWidget* parent)
    : forms::FilterForm(parent, {"Filter5", "SpeedButton2", "SpeedButton1", true, forms::MemoEnter::MovesOn}),
      SpeedButton2(okButton()), SpeedButton1(cancelButton())
{
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, &TFilter5::SpeedButton2Click);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TFilter5::SpeedButton1Click);
}

void TFilter5::SpeedButton2Click()
{
    closeWith(true);
}

void TFilter5::SpeedButton1Click()
{
    closeWith(false);
}
