#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <memory>

struct evp_pkey_st;
struct x509_st;

namespace kit {

// What the kit reads of a PKCS#12 certificate.
struct DadosCertificado
{
    QString titular;    // the subject's common name
    QString cnpj;       // the 14 digits found in the common name, when there are any
    QDateTime validoDe; // UTC
    QDateTime validoAte; // UTC
};

// Opens the PKCS#12 file with its password. Raises kit::ErroKit "Certificado digital não
// encontrado: <file name>" for a missing or unreadable file and "Senha do certificado digital
// inválida" for a wrong password; the password never appears in a message.
DadosCertificado lerCertificado(const QString& caminho, const QString& senha);

// The certificate and private key of a PKCS#12 file for a TLS connection (the company's
// certificate authenticates the kit to the tax authority). The key lives in memory only: nothing
// of it is written, logged or shown. Raises as lerCertificado does.
struct CredenciaisTls
{
    QSslCertificate certificado;
    QSslKey chave;
};
CredenciaisTls credenciaisTls(const QString& caminho, const QString& senha);

// The RSA-SHA1 signature of `dados` with the PKCS#12 file's private key (the contingency QR code
// signs the access key with it). Raises as lerCertificado does.
QByteArray assinarRsaSha1(const QByteArray& dados, const QString& caminho, const QString& senha);

// A PKCS#12 file decrypted once: what lerCertificado reads, the TLS credentials and the private key,
// kept in memory while an operation needs them (operacao_kit.h) and freed with the last copy.
// Nothing of the key is written, logged or shown.
class CertificadoAberto
{
public:
    // Raises as lerCertificado does.
    CertificadoAberto(const QString& caminho, const QString& senha);
    ~CertificadoAberto();
    CertificadoAberto(const CertificadoAberto&) = delete;
    CertificadoAberto& operator=(const CertificadoAberto&) = delete;

    const DadosCertificado& dados() const { return m_dados; }
    // Raises when the file carries no private key, or one TLS cannot use.
    const CredenciaisTls& credenciais() const;
    // Raises "Certificado digital vencido em dd/MM/yyyy" when its validity ended before `agora`.
    void exigirValido(const QDateTime& agora) const;
    // Raises when the file carries no private key.
    evp_pkey_st* chave() const;
    x509_st* certificado() const { return m_certificado; }
    QByteArray assinarRsaSha1(const QByteArray& dados) const;

private:
    evp_pkey_st* m_chave = nullptr;
    x509_st* m_certificado = nullptr;
    DadosCertificado m_dados;
    mutable std::unique_ptr<CredenciaisTls> m_credenciais;
};

// How many times this process decrypted a PKCS#12 file: the figure that shows a batch reading the
// company's certificate once (the bench prints it).
quint64 aberturasDeCertificado();

// Writes a self-signed PKCS#12 certificate (RSA key, common name "<titular>:<cnpj>") for tests and
// the demo. The file is created with owner-only permissions; an existing file is replaced.
void gerarCertificadoTeste(const QString& caminhoPfx, const QString& senha, const QString& cnpj,
                           const QString& titular, const QDateTime& validoDe, const QDateTime& validoAte);
// The same, issued under a test root authority (its certificate and key, as gerarRaizTeste writes
// them) as a company's certificate is under the ICP-Brasil root.
// Raises kit::ErroKit when the root's files cannot be read.
void gerarCertificadoTeste(const QString& caminhoPfx, const QString& senha, const QString& cnpj,
                           const QString& titular, const QDateTime& validoDe, const QDateTime& validoAte,
                           const QString& raizPem, const QString& chaveRaizPem);

// A test installation's own root authority, in the place the ICP-Brasil root holds for the real
// tax authority: a self-signed CA certificate (PEM) and its private key (PEM, owner-only
// permissions). Existing files are replaced.
void gerarRaizTeste(const QString& certificadoPem, const QString& chavePem, const QString& nome,
                    const QDateTime& validoDe, const QDateTime& validoAte);

} // namespace kit
