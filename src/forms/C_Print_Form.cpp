/*
 * Builds the older print form on forms::PrintForm, with a fixed button size and a popup menu, and
 * resets the two output buttons in FormShow.
 */
#include "forms/C_Print_Form.h"

#include "forms/form_keys.h"

#include <QMenu>
#include <QToolButton>

TF_Print_Form::TF_Print_Form(QWidget* parent)
    : forms::PrintForm(parent,
                       {forms::kOlderGeneration, "F_Print_Form", QStringLiteral("Exibe o relatório no vídeo"),
                        QStringLiteral("Imprime o relatório"), QStringLiteral("Fecha a tela"), QSize(87, 26),
                        forms::MemoEnter::MovesOn}),
      PopupMenu1(new QMenu(this))
{
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Visualiza1 = forms::addMenuItem(PopupMenu1, "Visualiza1", QStringLiteral("&Visualiza"),
                                    QKeySequence(Qt::CTRL | Qt::Key_L));
    Imprime1 = forms::addMenuItem(PopupMenu1, "Imprime1", QStringLiteral("&Imprime"),
                                  QKeySequence(Qt::CTRL | Qt::Key_P));
    Sair1 = forms::addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    // Attached to the form itself, not to one panel as in TF_PesquisaGlobal.
    formKeys().setPopupMenu(this, PopupMenu1);
}

void TF_Print_Form::FormShow()
{
    // Both are switched on at each call, so a descendant that wants one disabled has to do it
    // afterwards.
    B_Imprime->setEnabled(true);
    B_Visualiza->setEnabled(true);
}
