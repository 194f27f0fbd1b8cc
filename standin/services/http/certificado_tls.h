#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace standin {

// A TLS server's certificate and key for the loopback stand-ins.
struct CertificadoTls
{
    QSslCertificate certificado;
    QSslKey chave;
};

// A self-signed certificate (RSA 2048, valid a year) for "localhost" and 127.0.0.1, which its own
// clients trust by naming it as their authority. Raises platform::Error when OpenSSL fails.
CertificadoTls gerarCertificadoTls(const QString& nomeComum);

// Whether the certificate was issued by one of the roots (or is one of them), whatever its dates:
// a service that trusts only its installation's root judges the chain apart from the validity.
bool emitidoPorRaiz(const QSslCertificate& certificado, const QList<QSslCertificate>& raizes);

} // namespace standin
