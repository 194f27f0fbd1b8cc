#pragma once

#include <QString>
#include <QStringList>

namespace kit {

struct MensagemSmtp
{
    QString servidor;
    int porta = 25;
    QString usuario; // login only when set
    QString senha;   // secret: never logged nor echoed
    QString remetente;
    QStringList para;
    QStringList cc;
    QStringList cco; // receive the message, never named in its headers
    QString assunto;
    QString corpo;
    QStringList anexos; // files, attached in this order
};

// Sends one message over SMTP: STARTTLS when the server offers it (implicit TLS on port 465), login
// when a user is set. Addresses and the subject holding a line break are refused, a missing
// attachment raises "Anexo não encontrado: <path>", and a failure raises "Falha no envio de e-mail
// para <first address>: <reason>". Blocks until the server answered (bounded by time-outs).
void enviarEmailSmtp(const MensagemSmtp& mensagem);

// Splits a list of addresses written with ";" or "," between them.
QStringList separarEnderecos(const QString& enderecos);

} // namespace kit
