#include "platform/kit/certificado.h"

#include "platform/kit/erro_kit.h"
#include "platform/kit/operacao_kit.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <atomic>
#include <memory>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kit {

namespace {

template <typename T, void (*Liberar)(T*)>
struct Liberador
{
    void operator()(T* p) const { Liberar(p); }
};
using Pkcs12 = std::unique_ptr<PKCS12, Liberador<PKCS12, PKCS12_free>>;
using X509Ptr = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using ChavePtr = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Liberador<BIO, BIO_free_all>>;

void liberarPilha(STACK_OF(X509) * pilha)
{
    sk_X509_pop_free(pilha, X509_free);
}

QDateTime paraData(const ASN1_TIME* tempo)
{
    tm partes{};
    if (!tempo || ASN1_TIME_to_tm(tempo, &partes) != 1)
        return {};
    return QDateTime(QDate(partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday),
                     QTime(partes.tm_hour, partes.tm_min, partes.tm_sec), Qt::UTC);
}

QString nomeComum(X509* certificado)
{
    char texto[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificado), NID_commonName, texto, sizeof texto - 1);
    return QString::fromUtf8(texto);
}

// The secret goes to OpenSSL as bytes and the copy is cleared once used.
struct SenhaBytes
{
    explicit SenhaBytes(const QString& senha) : bytes(senha.toUtf8()) {}
    ~SenhaBytes() { bytes.fill('\0'); }
    const char* dados() const { return bytes.constData(); }
    QByteArray bytes;
};

} // namespace

namespace {

struct ConteudoPkcs12
{
    ChavePtr chave;
    X509Ptr certificado;
};

// Opens the file with its password: the messages name the file, never the password.
ConteudoPkcs12 abrirPkcs12(const QString& caminho, const QString& senha)
{
    const QString nome = QFileInfo(caminho).fileName();
    QFile arquivo(caminho);
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile() || !arquivo.open(QIODevice::ReadOnly))
        throw ErroKit(QStringLiteral("Certificado digital não encontrado: %1").arg(nome));
    const QByteArray conteudo = arquivo.readAll();
    BioPtr bio(BIO_new_mem_buf(conteudo.constData(), int(conteudo.size())));
    Pkcs12 p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12)
        throw ErroKit(QStringLiteral("Certificado digital não encontrado: %1 (o arquivo não é um certificado "
                                     "PKCS#12)")
                          .arg(nome));
    const SenhaBytes segredo(senha);
    if (PKCS12_verify_mac(p12.get(), segredo.dados(), int(segredo.bytes.size())) != 1)
        throw ErroKit(QStringLiteral("Senha do certificado digital inválida"));
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    if (PKCS12_parse(p12.get(), segredo.dados(), &chave, &certificado, &cadeia) != 1)
        throw ErroKit(QStringLiteral("Senha do certificado digital inválida"));
    ConteudoPkcs12 resultado{ChavePtr(chave), X509Ptr(certificado)};
    liberarPilha(cadeia);
    if (!certificado)
        throw ErroKit(QStringLiteral("Certificado digital não encontrado: %1 (o arquivo não contém certificado)")
                          .arg(nome));
    return resultado;
}

} // namespace

namespace {

std::atomic<quint64> g_aberturas{0};

DadosCertificado dadosDe(X509* certificado)
{
    DadosCertificado dados;
    dados.titular = nomeComum(certificado);
    const QRegularExpressionMatch cnpj = QRegularExpression(QStringLiteral("(\\d{14})")).match(dados.titular);
    dados.cnpj = cnpj.hasMatch() ? cnpj.captured(1) : QString();
    dados.validoDe = paraData(X509_get0_notBefore(certificado));
    dados.validoAte = paraData(X509_get0_notAfter(certificado));
    return dados;
}

// DER bytes of an OpenSSL object; the buffer OpenSSL filled is cleared before it is freed.
template <typename Objeto, typename Conversor>
QByteArray emDer(Objeto* objeto, Conversor converter)
{
    unsigned char* dados = nullptr;
    const int tamanho = converter(objeto, &dados);
    QByteArray bytes;
    if (tamanho > 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(dados), tamanho);
        OPENSSL_cleanse(dados, size_t(tamanho));
    }
    OPENSSL_free(dados);
    return bytes;
}

} // namespace

quint64 aberturasDeCertificado()
{
    return g_aberturas.load();
}

CertificadoAberto::CertificadoAberto(const QString& caminho, const QString& senha)
{
    ConteudoPkcs12 pkcs12 = abrirPkcs12(caminho, senha);
    ++g_aberturas;
    m_dados = dadosDe(pkcs12.certificado.get());
    m_chave = pkcs12.chave.release();
    m_certificado = pkcs12.certificado.release();
}

CertificadoAberto::~CertificadoAberto()
{
    EVP_PKEY_free(m_chave);
    X509_free(m_certificado);
}

void CertificadoAberto::exigirValido(const QDateTime& agora) const
{
    if (m_dados.validoAte < agora)
        throw ErroKit(QStringLiteral("Certificado digital vencido em %1")
                          .arg(m_dados.validoAte.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
}

EVP_PKEY* CertificadoAberto::chave() const
{
    if (!m_chave)
        throw ErroKit(QStringLiteral("O certificado digital não contém a chave privada"));
    return m_chave;
}

const CredenciaisTls& CertificadoAberto::credenciais() const
{
    if (m_credenciais)
        return *m_credenciais;
    EVP_PKEY* privada = chave();
    auto credenciais = std::make_unique<CredenciaisTls>();
    credenciais->certificado = QSslCertificate(emDer(m_certificado, i2d_X509), QSsl::Der);
    QByteArray bytes = emDer(privada, i2d_PrivateKey);
    credenciais->chave = QSslKey(bytes, QSsl::Rsa, QSsl::Der, QSsl::PrivateKey);
    bytes.fill('\0');
    if (credenciais->certificado.isNull() || credenciais->chave.isNull())
        throw ErroKit(QStringLiteral("O certificado digital não pode ser usado na conexão segura (somente chaves RSA)"));
    m_credenciais = std::move(credenciais);
    return *m_credenciais;
}

QByteArray CertificadoAberto::assinarRsaSha1(const QByteArray& dados) const
{
    EVP_PKEY* privada = chave();
    std::unique_ptr<EVP_MD_CTX, Liberador<EVP_MD_CTX, EVP_MD_CTX_free>> contexto(EVP_MD_CTX_new());
    size_t tamanho = 0;
    if (!contexto || EVP_DigestSignInit(contexto.get(), nullptr, EVP_sha1(), nullptr, privada) != 1 ||
        EVP_DigestSign(contexto.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(dados.constData()),
                       size_t(dados.size())) != 1)
        throw ErroKit(QStringLiteral("Não foi possível assinar com o certificado digital"));
    QByteArray assinatura(qsizetype(tamanho), '\0');
    if (EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size())) != 1)
        throw ErroKit(QStringLiteral("Não foi possível assinar com o certificado digital"));
    assinatura.resize(qsizetype(tamanho));
    return assinatura;
}

DadosCertificado lerCertificado(const QString& caminho, const QString& senha)
{
    return certificadoEmUso(caminho, senha)->dados();
}

CredenciaisTls credenciaisTls(const QString& caminho, const QString& senha)
{
    return certificadoEmUso(caminho, senha)->credenciais();
}

QByteArray assinarRsaSha1(const QByteArray& dados, const QString& caminho, const QString& senha)
{
    return certificadoEmUso(caminho, senha)->assinarRsaSha1(dados);
}

namespace {

void extensao(X509* certificado, X509* emissor, int nid, const char* valor)
{
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, emissor, certificado, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
    if (!ext)
        throw ErroKit(QStringLiteral("Não foi possível montar o certificado de teste"));
    X509_add_ext(certificado, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate of `chave` for the subject, signed by the issuer's key (itself when none).
X509Ptr montarCertificado(EVP_PKEY* chave, const QByteArray& nomeComum, const QDateTime& validoDe, const QDateTime& validoAte,
                          bool autoridade, X509* emissor, EVP_PKEY* chaveEmissor)
{
    X509Ptr certificado(X509_new());
    if (!certificado)
        throw ErroKit(QStringLiteral("Não foi possível gerar o certificado de teste"));
    X509_set_version(certificado.get(), 2);
    // Serial numbers differ between certificates of one issuer.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificado.get()), QRandomGenerator::system()->generate64() >> 1);
    ASN1_TIME_set(X509_getm_notBefore(certificado.get()), time_t(validoDe.toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(certificado.get()), time_t(validoAte.toSecsSinceEpoch()));
    X509_NAME* nome = X509_get_subject_name(certificado.get());
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Brasil (teste)"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(nomeComum.constData()),
                               -1, -1, 0);
    X509_set_issuer_name(certificado.get(), emissor ? X509_get_subject_name(emissor) : nome);
    X509_set_pubkey(certificado.get(), chave);
    X509* assinante = emissor ? emissor : certificado.get();
    if (autoridade) {
        extensao(certificado.get(), assinante, NID_basic_constraints, "critical,CA:TRUE");
        extensao(certificado.get(), assinante, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // A company's certificate, whoever issued it: a self-signed one differs from an issued one
        // only in its issuer, as a certificate from outside the trusted chain does.
        extensao(certificado.get(), assinante, NID_basic_constraints, "critical,CA:FALSE");
        extensao(certificado.get(), assinante, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
        extensao(certificado.get(), assinante, NID_ext_key_usage, "clientAuth,emailProtection");
    }
    if (X509_sign(certificado.get(), chaveEmissor ? chaveEmissor : chave, EVP_sha256()) <= 0)
        throw ErroKit(QStringLiteral("Não foi possível assinar o certificado de teste"));
    return certificado;
}

// Writes `dados` to a new file readable by its owner only (it holds a private key).
void gravarPrivado(const QString& caminho, const char* dados, qint64 tamanho)
{
    QFile::remove(caminho);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        arquivo.write(dados, tamanho) != tamanho)
        throw ErroKit(QStringLiteral("Não foi possível gravar o certificado de teste em %1").arg(caminho));
}

QByteArray lerArquivoRaiz(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroKit(QStringLiteral("Autoridade certificadora de teste não encontrada: %1").arg(QFileInfo(caminho).fileName()));
    return arquivo.readAll();
}

void gerarCertificado(const QString& caminhoPfx, const QString& senha, const QString& cnpj, const QString& titular,
                      const QDateTime& validoDe, const QDateTime& validoAte, X509* emissor, EVP_PKEY* chaveEmissor)
{
    ChavePtr chave(EVP_RSA_gen(2048));
    if (!chave)
        throw ErroKit(QStringLiteral("Não foi possível gerar a chave do certificado de teste"));
    const QByteArray comum = (titular + QLatin1Char(':') + cnpj).toUtf8();
    X509Ptr certificado = montarCertificado(chave.get(), comum, validoDe, validoAte, false, emissor, chaveEmissor);

    // The certificate alone, without its issuer's: a signature carries one certificate in its
    // KeyInfo, as the layouts' schemas ask.
    const SenhaBytes segredo(senha);
    Pkcs12 p12(PKCS12_create(segredo.dados(), comum.constData(), chave.get(), certificado.get(), nullptr, 0, 0, 0, 0, 0));
    if (!p12)
        throw ErroKit(QStringLiteral("Não foi possível montar o certificado de teste"));
    BioPtr bio(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bio.get(), p12.get());
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    gravarPrivado(caminhoPfx, dados, tamanho);
}

} // namespace

void gerarCertificadoTeste(const QString& caminhoPfx, const QString& senha, const QString& cnpj,
                           const QString& titular, const QDateTime& validoDe, const QDateTime& validoAte)
{
    gerarCertificado(caminhoPfx, senha, cnpj, titular, validoDe, validoAte, nullptr, nullptr);
}

void gerarCertificadoTeste(const QString& caminhoPfx, const QString& senha, const QString& cnpj,
                           const QString& titular, const QDateTime& validoDe, const QDateTime& validoAte,
                           const QString& raizPem, const QString& chaveRaizPem)
{
    const QByteArray certificadoRaiz = lerArquivoRaiz(raizPem);
    const QByteArray chaveRaiz = lerArquivoRaiz(chaveRaizPem);
    BioPtr bioCertificado(BIO_new_mem_buf(certificadoRaiz.constData(), int(certificadoRaiz.size())));
    BioPtr bioChave(BIO_new_mem_buf(chaveRaiz.constData(), int(chaveRaiz.size())));
    X509Ptr emissor(PEM_read_bio_X509(bioCertificado.get(), nullptr, nullptr, nullptr));
    ChavePtr chaveEmissor(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
    if (!emissor || !chaveEmissor || X509_check_private_key(emissor.get(), chaveEmissor.get()) != 1)
        throw ErroKit(QStringLiteral("Autoridade certificadora de teste ilegível: %1").arg(QFileInfo(raizPem).fileName()));
    gerarCertificado(caminhoPfx, senha, cnpj, titular, validoDe, validoAte, emissor.get(), chaveEmissor.get());
}

void gerarRaizTeste(const QString& certificadoPem, const QString& chavePem, const QString& nome,
                    const QDateTime& validoDe, const QDateTime& validoAte)
{
    ChavePtr chave(EVP_RSA_gen(2048));
    if (!chave)
        throw ErroKit(QStringLiteral("Não foi possível gerar a chave da autoridade certificadora de teste"));
    const X509Ptr certificado = montarCertificado(chave.get(), nome.toUtf8(), validoDe, validoAte, true, nullptr, nullptr);
    BioPtr bioChave(BIO_new(BIO_s_mem()));
    BioPtr bioCertificado(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(bioChave.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(bioCertificado.get(), certificado.get()) != 1)
        throw ErroKit(QStringLiteral("Não foi possível gravar a autoridade certificadora de teste"));
    char* dados = nullptr;
    long tamanho = BIO_get_mem_data(bioChave.get(), &dados);
    gravarPrivado(chavePem, dados, tamanho);
    tamanho = BIO_get_mem_data(bioCertificado.get(), &dados);
    QFile::remove(certificadoPem);
    QFile arquivo(certificadoPem);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly) || arquivo.write(dados, tamanho) != tamanho)
        throw ErroKit(QStringLiteral("Não foi possível gravar a autoridade certificadora de teste em %1").arg(certificadoPem));
}

} // namespace kit
