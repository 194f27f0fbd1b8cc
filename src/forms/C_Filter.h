#pragma once

#include "forms/toolbar_form.h"

class QToolButton;

namespace forms {
class FormKeys;
}

// A small dialog base: a white tool-bar strip with "&OK" and "&Cancela", Enter moving to the next
// control (a memo keeps it). Both buttons just close the form: a descendant that must tell them
// apart overrides their handlers.
class TFilter : public forms::ToolBarForm
{
    Q_OBJECT
public:
    explicit TFilter(QWidget* parent = nullptr);

    QToolButton* B_OK;
    QToolButton* B_Cancela;

    forms::FormKeys& formKeys() const { return *m_keys; }

    virtual void B_OKClick();
    virtual void B_CancelaClick();

protected:
    virtual void FormKeyPress(QChar& Key);

private:
    forms::FormKeys* m_keys;
};
