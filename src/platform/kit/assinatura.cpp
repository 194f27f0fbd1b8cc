#include "platform/kit/assinatura.h"

#include "platform/kit/certificado.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/operacao_kit.h"

#include <QDateTime>
#include <QMutex>
#include <memory>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/templates.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

namespace kit {

namespace {

// xmlsec's own messages go to stderr by default; the callers report failures in their own words.
void silenciar(const char*, int, const char*, const char*, const char*, int, const char*) {}

void iniciarXmlsec()
{
    static const bool iniciado = [] {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0)
            return false;
        xmlSecErrorsSetCallback(silenciar);
        return true;
    }();
    if (!iniciado)
        throw ErroKit(QStringLiteral("A biblioteca de assinatura XML não pôde ser iniciada"));
}

struct LiberaDoc
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Documento = std::unique_ptr<xmlDoc, LiberaDoc>;

const xmlChar* x(const char* texto)
{
    return reinterpret_cast<const xmlChar*>(texto);
}

QString texto(const xmlChar* valor)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(valor));
}

// Parses without network access and without expanding entities; a DOCTYPE is refused.
Documento carregar(const QString& xml)
{
    const QByteArray dados = xml.toUtf8();
    Documento doc(xmlReadMemory(dados.constData(), int(dados.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw ErroKit(QStringLiteral("XML inválido: o documento não pôde ser lido"));
    if (doc->intSubset || doc->extSubset)
        throw ErroKit(QStringLiteral("XML inválido: declarações DOCTYPE não são aceitas"));
    return doc;
}

void coletar(xmlNode* no, const QString& nome, std::vector<xmlNode*>& encontrados)
{
    for (xmlNode* filho = no; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        if (texto(filho->name) == nome)
            encontrados.push_back(filho);
        coletar(filho->children, nome, encontrados);
    }
}

// The elements to sign or check, with their Id declared as an ID attribute.
std::vector<xmlNode*> elementosComId(xmlDoc* doc, const QString& nome)
{
    std::vector<xmlNode*> elementos;
    coletar(xmlDocGetRootElement(doc), nome, elementos);
    for (xmlNode* elemento : elementos) {
        xmlAttr* id = xmlHasProp(elemento, x("Id"));
        if (!id)
            throw ErroKit(QStringLiteral("XML inválido: o grupo %1 não tem o atributo Id").arg(nome));
        xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
        if (!xmlGetID(doc, valor))
            xmlAddID(nullptr, doc, valor, id);
        xmlFree(valor);
    }
    return elementos;
}

// The signature of an element follows it in its parent, after the groups outside the signed part
// (infMDFeSupl, infNFeSupl) when there are any.
xmlNode* assinaturaApos(xmlNode* elemento)
{
    for (xmlNode* irmao = elemento->next; irmao; irmao = irmao->next)
        if (irmao->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(irmao, xmlSecNodeSignature, xmlSecDSigNs))
            return irmao;
    return nullptr;
}

// Whitespace-only text between elements: the templates indent, and readers that drop such nodes
// would then canonicalise another text than the one signed.
void removerEspacos(xmlNode* no)
{
    for (xmlNode* filho = no->children; filho;) {
        xmlNode* proximo = filho->next;
        if (filho->type == XML_TEXT_NODE && xmlIsBlankNode(filho)) {
            xmlUnlinkNode(filho);
            xmlFreeNode(filho);
        } else if (filho->type == XML_ELEMENT_NODE) {
            removerEspacos(filho);
        }
        filho = proximo;
    }
}

QString serializar(xmlDoc* doc)
{
    xmlChar* memoria = nullptr;
    int tamanho = 0;
    xmlDocDumpFormatMemoryEnc(doc, &memoria, &tamanho, "UTF-8", 0);
    const QString resultado = QString::fromUtf8(reinterpret_cast<const char*>(memoria), tamanho);
    xmlFree(memoria);
    return semDeclaracao(resultado);
}

struct LiberaChaveXmlsec
{
    void operator()(xmlSecKey* chave) const { xmlSecKeyDestroy(chave); }
};
using ChaveXmlsec = std::unique_ptr<xmlSecKey, LiberaChaveXmlsec>;

bool adotarCertificado(xmlSecKeyDataPtr dados, X509* certificado, int (*adotar)(xmlSecKeyDataPtr, X509*))
{
    if (X509_up_ref(certificado) != 1)
        return false;
    if (adotar(dados, certificado) >= 0)
        return true;
    X509_free(certificado);
    return false;
}

// xmlsec's key over the certificate already decrypted: the private key and the signer's
// certificate (written in KeyInfo) are shared with it, not read again from the file.
ChaveXmlsec chaveDeAssinatura(const CertificadoAberto& certificado)
{
    EVP_PKEY* privada = certificado.chave();
    ChaveXmlsec chave(xmlSecKeyCreate());
    if (!chave || EVP_PKEY_up_ref(privada) != 1)
        return nullptr;
    xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(privada);
    if (!valor) {
        EVP_PKEY_free(privada);
        return nullptr;
    }
    if (xmlSecKeySetValue(chave.get(), valor) < 0) {
        xmlSecKeyDataDestroy(valor);
        return nullptr;
    }
    // The signer's certificate twice, as xmlsec keeps it: as the key's own and in the list that
    // KeyInfo writes.
    xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
    if (!x509)
        return nullptr;
    if (!adotarCertificado(x509, certificado.certificado(), xmlSecOpenSSLKeyDataX509AdoptKeyCert) ||
        !adotarCertificado(x509, certificado.certificado(), xmlSecOpenSSLKeyDataX509AdoptCert) ||
        xmlSecKeyAdoptData(chave.get(), x509) < 0) {
        xmlSecKeyDataDestroy(x509);
        return nullptr;
    }
    return chave;
}

// xmlsec reports its errors through a process-wide callback; signing runs one at a time.
QMutex& trava()
{
    static QMutex mutex;
    return mutex;
}

// Building a keys manager loads the system's trust store, which costs far more than checking a
// signature; one is kept for the process (used only under `trava()`). Verification reads the
// signer's key from each document's own KeyInfo and adds nothing to the manager, so what one
// document carried never speaks for another. Never freed: the crypto library may already be
// shut down when static objects are destroyed.
xmlSecKeysMngrPtr gerenciadorDeChaves()
{
    static xmlSecKeysMngrPtr gerenciador = [] {
        xmlSecKeysMngrPtr novo = xmlSecKeysMngrCreate();
        if (novo && xmlSecCryptoAppDefaultKeysMngrInit(novo) < 0) {
            xmlSecKeysMngrDestroy(novo);
            novo = nullptr;
        }
        return novo;
    }();
    return gerenciador;
}

} // namespace

QString semDeclaracao(const QString& xml)
{
    QString resultado = xml.trimmed();
    if (resultado.startsWith(QLatin1String("<?xml"))) {
        const qsizetype fim = resultado.indexOf(QLatin1String("?>"));
        resultado = resultado.mid(fim + 2).trimmed();
    }
    return resultado;
}

QString assinarXml(const QString& xml, const QString& elemento, const QString& caminhoPfx, const QString& senha)
{
    if (xml.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("XML vazio"));
    // Reads the certificate first: a missing file, a wrong password or an expired certificate
    // raises with its own message.
    const std::shared_ptr<const CertificadoAberto> certificado = certificadoEmUso(caminhoPfx, senha);
    certificado->exigirValido(QDateTime::currentDateTimeUtc());

    const QMutexLocker bloqueio(&trava());
    iniciarXmlsec();
    Documento doc = carregar(xml);
    const std::vector<xmlNode*> elementos = elementosComId(doc.get(), elemento);
    if (elementos.empty())
        throw ErroKit(QStringLiteral("XML inválido: nenhum grupo %1 para assinar").arg(elemento));

    const ChaveXmlsec chave(chaveDeAssinatura(*certificado));
    if (!chave)
        throw ErroKit(QStringLiteral("Não foi possível assinar o grupo %1 com o certificado digital").arg(elemento));

    for (xmlNode* info : elementos) {
        if (xmlNode* antiga = assinaturaApos(info)) {
            xmlUnlinkNode(antiga);
            xmlFreeNode(antiga);
        }
        xmlNode* assinatura =
            xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(info->parent, assinatura);
        xmlChar* id = xmlGetProp(info, x("Id"));
        const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(id);
        xmlFree(id);
        xmlNode* referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                              x(uri.constData()), nullptr);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
        xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr));
        removerEspacos(assinatura);

        xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
        // Lent, not copied: a copy of the key re-encodes its certificates at every signature, and
        // signing only reads it. Taken back before the context is destroyed, which would free it.
        contexto->signKey = chave.get();
        const int resultado = xmlSecDSigCtxSign(contexto, assinatura);
        contexto->signKey = nullptr;
        xmlSecDSigCtxDestroy(contexto);
        removerEspacos(assinatura);
        if (resultado < 0)
            throw ErroKit(QStringLiteral("Não foi possível assinar o grupo %1 com o certificado digital").arg(elemento));
    }
    return serializar(doc.get());
}

QString verificarAssinaturas(const QString& xml, const QString& elemento)
{
    const QMutexLocker bloqueio(&trava());
    iniciarXmlsec();
    Documento doc;
    try {
        doc = carregar(xml);
    } catch (const ErroKit& erro) {
        return erro.message();
    }
    std::vector<xmlNode*> elementos;
    try {
        elementos = elementosComId(doc.get(), elemento);
    } catch (const ErroKit& erro) {
        return erro.message();
    }
    if (elementos.empty())
        return QStringLiteral("nenhum grupo %1").arg(elemento);

    xmlSecKeysMngrPtr gerenciador = gerenciadorDeChaves();
    if (!gerenciador)
        return QStringLiteral("a biblioteca de assinatura XML não pôde preparar a verificação");
    QString problema;
    for (xmlNode* info : elementos) {
        xmlNode* assinatura = assinaturaApos(info);
        if (!assinatura) {
            problema = QStringLiteral("grupo %1 sem assinatura").arg(elemento);
            break;
        }
        // The reference must be the element's own Id: a signature of something else proves nothing.
        xmlNode* signedInfo = xmlSecFindChild(assinatura, xmlSecNodeSignedInfo, xmlSecDSigNs);
        xmlNode* referencia = signedInfo ? xmlSecFindChild(signedInfo, xmlSecNodeReference, xmlSecDSigNs) : nullptr;
        xmlChar* uri = referencia ? xmlGetProp(referencia, xmlSecAttrURI) : nullptr;
        xmlChar* id = xmlGetProp(info, x("Id"));
        const bool confere = uri && id && texto(uri) == QLatin1Char('#') + texto(id);
        xmlFree(uri);
        xmlFree(id);
        if (!confere) {
            problema = QStringLiteral("a assinatura não se refere ao grupo %1").arg(elemento);
            break;
        }
        xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(gerenciador);
        contexto->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
        const int resultado = xmlSecDSigCtxVerify(contexto, assinatura);
        const bool valida = resultado >= 0 && contexto->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(contexto);
        if (!valida) {
            problema = QStringLiteral("assinatura digital inválida");
            break;
        }
    }
    return problema;
}

} // namespace kit
