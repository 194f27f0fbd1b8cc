#include "forms/C_Filter.h"

#include "platform/ui/guarded.h"

#include <QToolButton>

TFilter::TFilter(QWidget* parent)
    : forms::FilterForm(parent, {"Filter", "B_OK", "B_Cancela", false, forms::MemoEnter::Keeps}),
      B_OK(okButton()), B_Cancela(cancelButton())
{
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TFilter::B_OKClick);
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TFilter::B_CancelaClick);
}

void TFilter::B_OKClick()
{
    closeWith(true);
}

void TFilter::B_CancelaClick()
{
    closeWith(false);
}
