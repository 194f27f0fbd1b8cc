#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QString>

namespace standin::sefaz {

// The root authority a test installation puts where the real authority has the ICP-Brasil root:
// its certificate ("raiz-teste.pem") and private key ("raiz-teste.key", owner-only) in a folder,
// made there once (again when unreadable or near its end), and the companies' certificates issued
// under it. The authority's stand-in trusts the transmitters whose certificates chain to it.
class RaizTeste
{
public:
    // Raises platform::Error when the files cannot be made.
    explicit RaizTeste(const QString& pasta);

    QString certificadoPem() const { return m_certificadoPem; }
    QSslCertificate certificado() const { return m_certificado; }

    // A company's PKCS#12 certificate ("<titular>:<cnpj>") issued under this root, owner-only.
    void emitir(const QString& caminhoPfx, const QString& senha, const QString& cnpj, const QString& titular,
                const QDateTime& validoDe, const QDateTime& validoAte) const;
    // Whether the PKCS#12 file opens with the password and was issued under this root.
    bool emitiu(const QString& caminhoPfx, const QString& senha) const;

private:
    QString m_certificadoPem;
    QString m_chavePem;
    QSslCertificate m_certificado;
};

} // namespace standin::sefaz
