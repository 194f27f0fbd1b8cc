/*
 * Makes self-signed TLS certificates with OpenSSL and checks whether a certificate chains to one
 * of a set of roots. Qt's types stay at the edges: what is generated leaves OpenSSL as PEM text
 * that QSslCertificate and QSslKey parse, and what is checked enters as DER. Smart pointers hold
 * the OpenSSL objects, so a throw midway releases what was built so far. Generation raises
 * platform::Error when a step it tests fails, while the check answers false.
 */
#include "standin/services/http/certificado_tls.h"

#include "platform/core/error.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace standin {

namespace {

// The free function is a template argument, so the deleter has no state and each alias below
// releases with the function of its own type.
template <typename T, void (*Liberar)(T*)>
struct Liberador
{
    void operator()(T* p) const { Liberar(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Liberador<BIO, BIO_free_all>>;

// Parses the extension from OpenSSL's text form. Call it before X509_sign, because the signature
// covers the extensions.
void extensao(X509* certificado, int nid, const char* valor)
{
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, certificado, certificado, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
    if (!ext)
        throw platform::Error(QStringLiteral("Não foi possível montar o certificado TLS de teste"));
    // The certificate takes a copy, placed last by -1, so the original is still ours to free.
    X509_add_ext(certificado, ext, -1);
    X509_EXTENSION_free(ext);
}

QByteArray pem(const std::function<int(BIO*)>& escrever)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || escrever(bio.get()) != 1)
        throw platform::Error(QStringLiteral("Não foi possível gravar o certificado TLS de teste"));
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    // Copies the bytes, since the BIO owns that memory and releases it on return.
    return QByteArray(dados, int(tamanho));
}

// The caller owns the result, which is null for a null certificate or for DER that OpenSSL cannot
// parse.
X509* lerDer(const QSslCertificate& certificado)
{
    const QByteArray der = certificado.toDer();
    const unsigned char* dados = reinterpret_cast<const unsigned char*>(der.constData());
    return der.isEmpty() ? nullptr : d2i_X509(nullptr, &dados, long(der.size()));
}

} // namespace

bool emitidoPorRaiz(const QSslCertificate& certificado, const QList<QSslCertificate>& raizes)
{
    Certificado folha(lerDer(certificado));
    std::unique_ptr<X509_STORE, Liberador<X509_STORE, X509_STORE_free>> loja(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, Liberador<X509_STORE_CTX, X509_STORE_CTX_free>> contexto(X509_STORE_CTX_new());
    if (!folha || !loja || !contexto)
        return false;
    // The store keeps its own reference, so x509 may go at the end of each turn. An unreadable
    // root is skipped.
    for (const QSslCertificate& raiz : raizes) {
        Certificado x509(lerDer(raiz));
        if (x509)
            X509_STORE_add_cert(loja.get(), x509.get());
    }
    // No intermediates are passed, so the chain has to be built from the listed roots alone.
    if (X509_STORE_CTX_init(contexto.get(), loja.get(), folha.get(), nullptr) != 1)
        return false;
    // Must follow the init, which sets up the parameters this flag is written to.
    X509_STORE_CTX_set_flags(contexto.get(), X509_V_FLAG_NO_CHECK_TIME);
    return X509_verify_cert(contexto.get()) == 1;
}

CertificadoTls gerarCertificadoTls(const QString& nomeComum)
{
    Chave chave(EVP_RSA_gen(2048));
    Certificado certificado(X509_new());
    if (!chave || !certificado)
        throw platform::Error(QStringLiteral("Não foi possível gerar a chave do certificado TLS de teste"));
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificado.get(), 2);
    // The mask keeps the serial positive even where long has 32 bits.
    ASN1_INTEGER_set(X509_get_serialNumber(certificado.get()), long(agora.toSecsSinceEpoch() & 0x7fffffff));
    // Starting a day back tolerates a client whose clock runs a little behind.
    ASN1_TIME_set(X509_getm_notBefore(certificado.get()), time_t(agora.addDays(-1).toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(certificado.get()), time_t(agora.addYears(1).toSecsSinceEpoch()));
    X509_NAME* nome = X509_get_subject_name(certificado.get());
    const QByteArray comum = nomeComum.toUtf8();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(comum.constData()),
                               -1, -1, 0);
    // Issuer equal to subject is what marks the certificate as self-signed.
    X509_set_issuer_name(certificado.get(), nome);
    X509_set_pubkey(certificado.get(), chave.get());
    // Its own authority: the clients that trust it name it as such.
    extensao(certificado.get(), NID_basic_constraints, "critical,CA:TRUE");
    extensao(certificado.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign");
    extensao(certificado.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Signing comes last, as any later change would break the signature. X509_sign returns the
    // signature's size, or 0 on failure.
    if (X509_sign(certificado.get(), chave.get(), EVP_sha256()) <= 0)
        throw platform::Error(QStringLiteral("Não foi possível assinar o certificado TLS de teste"));
    CertificadoTls resultado;
    resultado.certificado = QSslCertificate(pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificado.get()); }));
    resultado.chave = QSslKey(pem([&](BIO* bio) {
                                  return PEM_write_bio_PrivateKey(bio, chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
                              }),
                              QSsl::Rsa);
    return resultado;
}

} // namespace standin
