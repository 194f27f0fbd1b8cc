#include "support/certificado_local.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

QSslConfiguration CertificadoLocal::configuracaoServidor() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificado);
    tls.setPrivateKey(chave);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

CertificadoLocal CertificadoLocal::gerar(const QString& pasta)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return CertificadoLocal();
    const QString chave = pasta + QStringLiteral("/chave.pem");
    const QString cert = pasta + QStringLiteral("/cert.pem");
    QProcess processo;
    processo.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), chave,
                             QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                             QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!processo.waitForFinished(30000) || processo.exitCode() != 0)
        return CertificadoLocal();
    QFile fc(cert);
    QFile fk(chave);
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly))
        return CertificadoLocal();
    CertificadoLocal local;
    local.certificado = QSslCertificate(fc.readAll());
    local.chave = QSslKey(fk.readAll(), QSsl::Rsa);
    return local;
}
