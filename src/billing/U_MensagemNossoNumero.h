#pragma once

#include "forms/C_Form5.h"

#include <QVariant>

class QLabel;

// The warning that the nosso-número range of an account is used up or about to be
// (F_MensagemNossoNumero), shown modally by the slip runs; "&Ok" closes it.
class TF_MensagemNossoNumero : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_MensagemNossoNumero(QWidget* parent = nullptr);

    QLabel* lblMensagem;
    QLabel* Label1;
    QVariant SeqNumeroConta; // the account checked
};

// Shows the message in the window, modally, and releases it, also when showing fails.
void ExibeMensagemNossoNumero(const QString& mensagem, const QVariant& SeqNumeroConta);
