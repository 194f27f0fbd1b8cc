#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// The nosso-número range check before each new slip: banks hand out ranges of slip numbers per
// agreement; the user is warned when the range is used up or about to be.
namespace billing {

// Shows the warning of the range check (the window TF_MensagemNossoNumero) for the account.
using ExibeMensagemNossoNumero = std::function<void(const QString& mensagem, const QVariant& SeqNumeroConta)>;

// True only when the next number is beyond the range's end. At the end or past it the "acabou!"
// warning is shown, within QUANTIDADE_RESTA_MSG of it (FLAG_MENSAGEM 1) the "está acabando!!" one.
// Never stops anything: every failure, the window's included, answers false.
bool VerificaFaixaNossoNumero(const QVariant& banco, const QVariant& sequencialConta,
                              const ExibeMensagemNossoNumero& exibe);

} // namespace billing
