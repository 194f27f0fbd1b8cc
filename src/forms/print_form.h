#pragma once

#include "forms/enter_key_rule.h"
#include "forms/toolbar_form.h"

#include <functional>

class QToolButton;

namespace forms {

class FormKeys;

// The print form of both generations (TF_Print_Form5, TF_Print_Form): "&Visualiza" and "&Imprime"
// run the descendant's handlers one click at a time, the focus leaving the active control first.
// What the generations do differently is data (PrintForm::Generation).
//
// Deriving: build the controls in the constructor (in clientArea()) and end it with your own
// FormCreate(). Override B_VisualizaClick and B_ImprimeClick (the sender tells which button was
// pressed); the base runs them through ExecutaVisualiza and ExecutaImprime. A descendant may also
// put other handlers into EventoVisualizaFilho and EventoImprimeFilho.
class PrintForm : public ToolBarForm
{
    Q_OBJECT
public:
    struct Generation
    {
        FrameGeneration frame;
        const char* objectName;
        QString visualizaHint;
        QString imprimeHint;
        QString sairHint;
        QSize buttonSize; // at least; empty for the tool bar's own
        MemoEnter memoEnter;
    };

    ~PrintForm() override;

    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Sair;

    FormKeys& formKeys() const { return *m_keys; }

    void ExecutaVisualiza();
    void ExecutaImprime();

    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick();

protected:
    PrintForm(QWidget* parent, const Generation& generation);

    void FormCreate();
    virtual void FormShow();
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

    std::function<void(QObject*)> EventoVisualizaFilho;
    std::function<void(QObject*)> EventoImprimeFilho;

private:
    bool BotaoClicado = false;
    FormKeys* m_keys;
    MemoEnter m_memoEnter;
};

} // namespace forms
