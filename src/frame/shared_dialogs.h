#pragma once

#include <QDialog>
#include <QPointer>
#include <exception>

// Stand-ins for the shared search dialogs and the error dialog, so that the module's start-up
// and shut-down create and free them in their order. The search dialogs and the error dialog
// replace these classes when they are built.

class TF_PesquisaGlobal5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal2 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
};

class TF_PesquisaGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // The application's exception handler: shows the failure's message.
    void Translate(const std::exception& E);
};

extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
extern QPointer<TF_Erro> F_Erro;
