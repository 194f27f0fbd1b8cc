#include "forms/C_Filter.h"

#include "forms/enter_key_rule.h"
#include "forms/form_keys.h"
#include "platform/ui/guarded.h"

#include <QStyle>
#include <QToolButton>

TFilter::TFilter(QWidget* parent) : forms::ToolBarForm(parent), m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("Filter"));
    setWindowTitle(QStringLiteral("Filter"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                         style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                              style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TFilter::B_OKClick);
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TFilter::B_CancelaClick);
}

void TFilter::B_OKClick()
{
    close();
}

void TFilter::B_CancelaClick()
{
    close();
}

void TFilter::FormKeyPress(QChar& Key)
{
    forms::EnterKeyRule(*this, m_keys->activeControl(), Key, forms::MemoEnter::Keeps);
}
