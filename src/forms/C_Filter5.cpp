#include "forms/C_Filter5.h"

#include "forms/enter_key_rule.h"
#include "forms/exit_handler.h"
#include "forms/form_keys.h"
#include "platform/ui/guarded.h"

#include <QStyle>
#include <QToolButton>

TFilter5::TFilter5(QWidget* parent) : forms::ToolBarForm(parent), m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("Filter5"));
    setWindowTitle(QStringLiteral("Filter5"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SpeedButton2 = addToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), QString(),
                                 style()->standardIcon(QStyle::SP_DialogOkButton));
    SpeedButton1 = addToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), QString(),
                                 style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, &TFilter5::SpeedButton2Click);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TFilter5::SpeedButton1Click);
}

void TFilter5::SpeedButton2Click()
{
    forms::leaveActiveControl(*this);
    done(QDialog::Accepted);
}

void TFilter5::SpeedButton1Click()
{
    forms::leaveActiveControl(*this);
    done(QDialog::Rejected);
}

void TFilter5::FormKeyPress(QChar& Key)
{
    // Only with a control active; the form itself lets Enter pass.
    QWidget* active = m_keys->activeControl();
    if (active == this)
        return;
    forms::EnterKeyRule(*this, active, Key, forms::MemoEnter::MovesOn);
}
