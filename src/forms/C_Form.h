#pragma once

#include "forms/C_Global_Form.h"

class QAction;
class QMenu;
class QToolButton;

namespace forms {
class FormKeys;
}

// The older generation's single window: like TF_Single_Form5, with its own texts, and Enter in a
// memo moves on to the next control as on any other control.
//
// Deriving: as TF_Single_Form5 (end your constructor with your own FormCreate()).
class TF_Single_Form : public TF_Global_Form
{
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget* parent = nullptr);
    ~TF_Single_Form() override;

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
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

private:
    forms::FormKeys* m_keys;
};
