#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <memory>

namespace standin {

// The port the demo's parameter rows name for mail (MERVA_NFE.PARAMETROS.PORTA_SMTP).
inline constexpr quint16 kPortaSmtpDemo = 2525;

// One attachment of a received message, decoded.
struct SmtpAnexo
{
    QString nomeArquivo;
    QString tipo; // the part's content type, without parameters
    QByteArray conteudo;
};

// One message as the sink received it.
struct SmtpMensagem
{
    QString remetente;    // MAIL FROM
    QStringList destinatarios; // every RCPT TO, in order
    QString usuario;      // the login name when the client authenticated; the password is not kept
    QString assunto;      // the Subject header, decoded
    QString corpo;        // the first text part, decoded
    QList<SmtpAnexo> anexos;
    QByteArray bruto;     // the DATA as received, dot-stuffing removed
    bool tls = false;     // the session was encrypted (STARTTLS) when the message came
    QString arquivo;      // the .eml file it was written to, when a folder is set
};

// A loopback SMTP server that accepts every message and keeps it. It runs on a thread of its own,
// so a client that blocks the caller's thread (the kit's mail operations) is still served.
// AUTH PLAIN and LOGIN are accepted with any password. With a certificate it offers STARTTLS and
// then takes a login only over TLS, as a real server does; without one it offers none. With a
// folder it writes each message there as an .eml file, so that a user of the demo can read it.
class SmtpSink
{
public:
    SmtpSink();
    ~SmtpSink(); // stops the server
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port; raises platform::Error when
    // it cannot listen.
    quint16 iniciar(quint16 porta = 0);
    // Offer STARTTLS with this certificate and key (before iniciar).
    void habilitarStartTls(const QSslCertificate& certificado, const QSslKey& chave);
    // Write every message received into this folder as "<yyyyMMdd-hhmmss-zzz>-<n>.eml" (owner only).
    void setPastaMensagens(const QString& pasta);
    void parar();
    quint16 porta() const;

    QList<SmtpMensagem> mensagens() const;
    // Waits (processing nothing of the caller's thread) until at least `quantidade` messages were
    // received or the time is up; true when they were.
    bool aguardarMensagens(int quantidade, int limiteMs = 5000) const;
    void limpar();

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};

} // namespace standin
