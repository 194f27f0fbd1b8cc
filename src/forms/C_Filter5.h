#pragma once

#include "forms/toolbar_form.h"

class QToolButton;

namespace forms {
class FormKeys;
}

// A small dialog base of the current generation: a white tool-bar strip with "&OK" and "&Cancela",
// each taking the focus away from the control being edited (so it hands over its text) before the
// form closes with its result. Enter moves to the next control, in a memo too.
class TFilter5 : public forms::ToolBarForm
{
    Q_OBJECT
public:
    explicit TFilter5(QWidget* parent = nullptr);

    QToolButton* SpeedButton2; // "&OK"
    QToolButton* SpeedButton1; // "&Cancela"

    forms::FormKeys& formKeys() const { return *m_keys; }

    virtual void SpeedButton2Click();
    virtual void SpeedButton1Click();

protected:
    virtual void FormKeyPress(QChar& Key);

private:
    forms::FormKeys* m_keys;
};
