#pragma once

#include "forms/print_form.h"

class QAction;
class QMenu;

// The older generation's print form (see forms::PrintForm): both buttons are enabled whenever the
// form shows, and its popup items only carry their shortcuts.
class TF_Print_Form : public forms::PrintForm
{
    Q_OBJECT
public:
    explicit TF_Print_Form(QWidget* parent = nullptr);

    QMenu* PopupMenu1;
    QAction* Visualiza1;
    QAction* Imprime1;
    QAction* Sair1;

protected:
    void FormShow() override;
};
