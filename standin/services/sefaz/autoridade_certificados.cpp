#include "standin/services/sefaz/autoridade_interna.h"

#include <QDateTime>
#include <memory>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace standin::sefaz::interno {

namespace {

// Why a certificate is not one the authority takes, in the order the authority judges it.
enum class FalhaCertificado {
    Nenhuma,
    Invalido,       // not an X.509 v3 certificate of an end entity with the key usage its use needs
    ForaDaValidade, // before its first day or after its last
    Cadeia,         // no chain to a trusted root can be built, or the chain does not verify
    RaizDiferente,  // its chain ends at a root the authority does not trust (a self-signed one)
    SemCnpj,        // names no CNPJ
};

enum class UsoCertificado { Transmissao, Assinatura };

struct LiberaX509
{
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberaLoja
{
    void operator()(X509_STORE* l) const { X509_STORE_free(l); }
};
struct LiberaContexto
{
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct LiberaPilha
{
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
using X509Proprio = std::unique_ptr<X509, LiberaX509>;

X509Proprio x509De(const QSslCertificate& certificado)
{
    const QByteArray der = certificado.toDer();
    const unsigned char* dados = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Proprio(der.isEmpty() ? nullptr : d2i_X509(nullptr, &dados, long(der.size())));
}

// What the certificate's extensions allow: a signer must be able to sign and not repudiate, a
// transmitter must authenticate a client; neither may be an authority.
bool servePara(X509* x509, UsoCertificado uso)
{
    const uint32_t extensoes = X509_get_extension_flags(x509);
    if (X509_get_version(x509) != 2 || (extensoes & EXFLAG_INVALID) || (extensoes & EXFLAG_CA))
        return false;
    if (uso == UsoCertificado::Assinatura)
        return (extensoes & EXFLAG_KUSAGE) &&
               (X509_get_key_usage(x509) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) ==
                   (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION);
    return (extensoes & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(x509) & XKU_SSL_CLIENT);
}

// The chain from the certificate to one of the roots, through the intermediate certificates its
// holder sent; the dates are judged apart.
FalhaCertificado julgarCadeia(X509* folha, const QList<QSslCertificate>& intermediarios,
                              const QList<QSslCertificate>& raizes)
{
    std::unique_ptr<X509_STORE, LiberaLoja> loja(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, LiberaContexto> contexto(X509_STORE_CTX_new());
    std::unique_ptr<STACK_OF(X509), LiberaPilha> outros(sk_X509_new_null());
    if (!loja || !contexto || !outros)
        return FalhaCertificado::Cadeia;
    for (const QSslCertificate& raiz : raizes)
        if (X509Proprio x509 = x509De(raiz))
            X509_STORE_add_cert(loja.get(), x509.get());
    for (const QSslCertificate& intermediario : intermediarios)
        if (X509Proprio x509 = x509De(intermediario); x509 && sk_X509_push(outros.get(), x509.get()) > 0)
            x509.release();
    if (X509_STORE_CTX_init(contexto.get(), loja.get(), folha, outros.get()) != 1)
        return FalhaCertificado::Cadeia;
    X509_STORE_CTX_set_flags(contexto.get(), X509_V_FLAG_NO_CHECK_TIME);
    if (X509_verify_cert(contexto.get()) == 1)
        return FalhaCertificado::Nenhuma;
    switch (X509_STORE_CTX_get_error(contexto.get())) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return FalhaCertificado::RaizDiferente;
    default:
        return FalhaCertificado::Cadeia;
    }
}

FalhaCertificado julgarCertificado(const QSslCertificate& certificado, const QList<QSslCertificate>& intermediarios,
                                   const QList<QSslCertificate>& raizes, UsoCertificado uso, const QDateTime& momento)
{
    const X509Proprio x509 = x509De(certificado);
    if (!x509 || !servePara(x509.get(), uso))
        return FalhaCertificado::Invalido;
    if (momento < certificado.effectiveDate() || momento > certificado.expiryDate())
        return FalhaCertificado::ForaDaValidade;
    if (const FalhaCertificado cadeia = julgarCadeia(x509.get(), intermediarios, raizes);
        cadeia != FalhaCertificado::Nenhuma)
        return cadeia;
    if (cnpjDoCertificado(certificado).isEmpty())
        return FalhaCertificado::SemCnpj;
    return FalhaCertificado::Nenhuma;
}

// The manuals' codes of each fault (in the order of FalhaCertificado, past Nenhuma), the
// transmitter's (280s) and the signer's (290s): they name the same faults.
struct CodigoFalha
{
    const char* cStat;
    const char* xMotivo;
};

std::optional<Recusa> recusaDe(FalhaCertificado falha, const CodigoFalha (&codigos)[5])
{
    if (falha == FalhaCertificado::Nenhuma)
        return std::nullopt;
    const CodigoFalha& codigo = codigos[int(falha) - 1];
    return Recusa{QString::fromLatin1(codigo.cStat), QString::fromLatin1(codigo.xMotivo)};
}

} // namespace

std::optional<Recusa> verificarTransmissor(const Contexto& contexto, const QSslCertificate& certificado)
{
    static const CodigoFalha codigos[] = {
        {"280", "Rejeicao: Certificado Transmissor invalido"},
        {"281", "Rejeicao: Certificado Transmissor Data Validade"},
        {"283", "Rejeicao: Certificado Transmissor - erro Cadeia de Certificacao"},
        {"285", "Rejeicao: Certificado Transmissor difere ICP-Brasil"},
        {"282", "Rejeicao: Certificado Transmissor sem CNPJ"},
    };
    return recusaDe(julgarCertificado(certificado, {}, contexto.configuracao.raizes, UsoCertificado::Transmissao,
                                      QDateTime::currentDateTimeUtc()),
                    codigos);
}

std::optional<Recusa> verificarCertificadoAssinante(const Contexto& contexto, const QList<QSslCertificate>& certificados)
{
    static const CodigoFalha codigos[] = {
        {"290", "Rejeicao: Certificado Assinatura invalido"},
        {"291", "Rejeicao: Certificado Assinatura Data Validade"},
        {"293", "Rejeicao: Certificado Assinatura - erro Cadeia de Certificacao"},
        {"295", "Rejeicao: Certificado Assinatura difere ICP-Brasil"},
        {"292", "Rejeicao: Certificado Assinatura sem CNPJ"},
    };
    // The signer's is the first certificate of the signature; the others may complete its chain.
    if (certificados.isEmpty())
        return recusaDe(FalhaCertificado::Invalido, codigos);
    return recusaDe(julgarCertificado(certificados.first(), certificados.mid(1), contexto.configuracao.raizes,
                                      UsoCertificado::Assinatura, QDateTime::currentDateTimeUtc()),
                    codigos);
}

} // namespace standin::sefaz::interno
