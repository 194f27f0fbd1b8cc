#pragma once

#include "forms/C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace forms {
class FormKeys;
}

// The base of every single window of the current generation: the tool-bar strip with "&Sair"
// (also Esc, through the form's popup menu), and the Enter key moving to the next control.
//
// Deriving: build your controls in the constructor (inside clientArea(), tool-bar buttons with
// addToolButton, which keeps "&Sair" last) and end it with your own FormCreate(); the base ran
// its own already, so do not call it again. Override FormShow (call the base's first),
// B_SairClick or FormKeyPress (call the base's for the Enter rule) where your form needs to.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    forms::FormKeys& formKeys() const { return *m_keys; }

    virtual void B_SairClick();
    void Sair1Click();

protected:
    void FormCreate();
    virtual void FormShow();
    void FormDestroy();
    // Sees every key typed on the form first (as a character); a null key is taken.
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

private:
    forms::FormKeys* m_keys;
};
