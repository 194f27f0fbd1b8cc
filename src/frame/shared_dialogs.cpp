/*
 * Defines the global pointers to the shared dialogs, null until assigned and null again once the
 * dialog is deleted. The constructors only set the object name by which a dialog can be found; the
 * error dialog passes an exception's text to the error box.
 */
#include "frame/shared_dialogs.h"

#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
QPointer<TF_Erro> F_Erro;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
}

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
}

void TF_Erro::Translate(const std::exception& E)
{
    ui::error(platform::messageOf(E));
}
