#pragma once

#include "forms/enter_key_rule.h"
#include "forms/toolbar_form.h"

class QToolButton;

namespace forms {

class FormKeys;

// The small dialog of both generations (TFilter, TFilter5): a white tool-bar strip with "&OK" and
// "&Cancela", and Enter moving to the next control. What the generations do differently is data
// (FilterForm::Generation): the buttons' names, how the form closes and where Enter goes from a
// memo.
class FilterForm : public ToolBarForm
{
    Q_OBJECT
public:
    struct Generation
    {
        const char* objectName; // also the caption
        const char* okName;
        const char* cancelName;
        // The current generation leaves the control being edited (it hands over its text) and closes
        // with the button's result; the older one only closes.
        bool closesWithResult;
        MemoEnter memoEnter;
    };

    FormKeys& formKeys() const { return *m_keys; }

protected:
    FilterForm(QWidget* parent, const Generation& generation);

    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }
    // What a press of "&OK" (accepted) or "&Cancela" does.
    void closeWith(bool accepted);

    virtual void FormKeyPress(QChar& Key);

private:
    FormKeys* m_keys;
    QToolButton* m_ok;
    QToolButton* m_cancel;
    Generation m_generation;
};

} // namespace forms
