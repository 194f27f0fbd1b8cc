#pragma once

#include "forms/enter_key_rule.h"
#include "forms/toolbar_form.h"

class QAction;
class QMenu;
class QToolButton;

namespace forms {

class FormKeys;

// The single window of both generations (TF_Single_Form5, TF_Single_Form): the tool-bar strip
// with "&Sair", which Esc presses through the form's popup menu, and Enter moving to the next
// control. What the generations do differently is data (SingleForm::Generation).
//
// Deriving: build your controls in the constructor (inside clientArea(), tool-bar buttons with
// addToolButton, which keeps "&Sair" last) and end it with your own FormCreate(); the base ran
// its own already, so do not call it again. Override FormShow (call the base's first),
// B_SairClick or FormKeyPress (call the base's for the Enter rule) where your form needs to.
class SingleForm : public ToolBarForm
{
    Q_OBJECT
public:
    struct Generation
    {
        FrameGeneration frame;
        const char* objectName;
        QString sairHint;     // "&Sair"'s hint
        QString sair1Caption; // the Esc item's caption
        MemoEnter memoEnter;  // Enter in a memo: kept (current) or moving on (older)
    };

    ~SingleForm() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    FormKeys& formKeys() const { return *m_keys; }

    virtual void B_SairClick();
    void Sair1Click();

protected:
    SingleForm(QWidget* parent, const Generation& generation);

    void FormCreate();
    virtual void FormShow();
    void FormDestroy();
    // Sees every key typed on the form first (as a character); a null key is taken.
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

private:
    FormKeys* m_keys;
    MemoEnter m_memoEnter;
};

} // namespace forms
