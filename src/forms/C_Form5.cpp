/*
 * Configures forms::SingleForm for the current generation; windows derived from it inherit these
 * texts.
 */
#include "forms/C_Form5.h"

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : forms::SingleForm(parent, {forms::kCurrentGeneration, "F_Single_Form5", QStringLiteral("Fechar a tela"),
                                 QStringLiteral("&Sair"), forms::MemoEnter::Keeps})
{}
