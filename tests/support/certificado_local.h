#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// A self-signed certificate for 127.0.0.1, made by the openssl tool in `pasta`, and the server
// configuration that presents it. Null when the tool is missing or fails.
struct CertificadoLocal
{
    QSslCertificate certificado;
    QSslKey chave;

    bool valido() const { return !certificado.isNull() && !chave.isNull(); }
    QSslConfiguration configuracaoServidor() const;

    static CertificadoLocal gerar(const QString& pasta);
};
