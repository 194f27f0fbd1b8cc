#pragma once

#include <QByteArray>
#include <QDateTime>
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
    // The certificates the server's is checked against (a PEM file); empty: the system's.
    QString autoridades;
};

// Sends one message over SMTP: STARTTLS when the server offers it (implicit TLS on port 465), login
// when a user is set, and then only over TLS: a server that offers no STARTTLS is refused before
// the password leaves ("... não oferece conexão segura (STARTTLS) ..."). The server's certificate
// is verified. Addresses and the subject holding a line break are refused, a missing attachment
// raises "Anexo não encontrado: <path>", and a failure raises "Falha no envio de e-mail para
// <first address>: <reason>". The Date header is RFC 5322's ("Thu, 17 Dec 2026 10:12:00 -0300").
// Blocks until the server answered (bounded by time-outs).
void enviarEmailSmtp(const MensagemSmtp& mensagem);

// A date-time as RFC 5322 writes it, with its offset.
QByteArray dataRfc5322(const QDateTime& momento);

// Splits a list of addresses written with ";" or "," between them.
QStringList separarEnderecos(const QString& enderecos);

} // namespace kit
