#pragma once

#include "forms/C_Global_Form.h"

#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace forms {
class FormKeys;
}

// The older generation's print form: "&Visualiza" and "&Imprime" run the descendant's handlers
// one click at a time, and both buttons are enabled whenever the form shows.
//
// Deriving: as TF_Print_Form5.
class TF_Print_Form : public TF_Global_Form
{
    Q_OBJECT
public:
    explicit TF_Print_Form(QWidget* parent = nullptr);
    ~TF_Print_Form() override;

    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Sair;
    // Its items carry the shortcuts and run nothing.
    QMenu* PopupMenu1;
    QAction* Visualiza1;
    QAction* Imprime1;
    QAction* Sair1;

    forms::FormKeys& formKeys() const { return *m_keys; }

    void ExecutaVisualiza();
    void ExecutaImprime();

    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick();

protected:
    void FormCreate();
    virtual void FormShow();
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

    std::function<void(QObject*)> EventoVisualizaFilho;
    std::function<void(QObject*)> EventoImprimeFilho;

private:
    bool BotaoClicado = false;
    forms::FormKeys* m_keys;
};
