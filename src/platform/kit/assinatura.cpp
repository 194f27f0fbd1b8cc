#include "platform/kit/assinatura.h"

#include "platform/kit/certificado.h"
#include "platform/kit/erro_kit.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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

// xmlsec reports its errors through a process-wide callback; signing runs one at a time.
QMutex& trava()
{
    static QMutex mutex;
    return mutex;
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
    const DadosCertificado certificado = lerCertificado(caminhoPfx, senha);
    if (certificado.validoAte < QDateTime::currentDateTimeUtc())
        throw ErroKit(QStringLiteral("Certificado digital vencido em %1")
                          .arg(certificado.validoAte.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    QFile arquivo(caminhoPfx);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroKit(QStringLiteral("Certificado digital não encontrado: %1").arg(QFileInfo(caminhoPfx).fileName()));
    const QByteArray pfx = arquivo.readAll();

    const QMutexLocker bloqueio(&trava());
    iniciarXmlsec();
    Documento doc = carregar(xml);
    const std::vector<xmlNode*> elementos = elementosComId(doc.get(), elemento);
    if (elementos.empty())
        throw ErroKit(QStringLiteral("XML inválido: nenhum grupo %1 para assinar").arg(elemento));

    QByteArray segredo = senha.toUtf8();
    xmlSecKeyPtr chave = xmlSecCryptoAppPkcs12LoadMemory(reinterpret_cast<const xmlSecByte*>(pfx.constData()),
                                                          static_cast<xmlSecSize>(pfx.size()), segredo.constData(), nullptr,
                                                          nullptr);
    segredo.fill('\0');
    if (!chave)
        throw ErroKit(QStringLiteral("Senha do certificado digital inválida"));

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
        contexto->signKey = xmlSecKeyDuplicate(chave);
        const int resultado = xmlSecDSigCtxSign(contexto, assinatura);
        xmlSecDSigCtxDestroy(contexto);
        removerEspacos(assinatura);
        if (resultado < 0) {
            xmlSecKeyDestroy(chave);
            throw ErroKit(QStringLiteral("Não foi possível assinar o grupo %1 com o certificado digital").arg(elemento));
        }
    }
    xmlSecKeyDestroy(chave);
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

    xmlSecKeysMngrPtr gerenciador = xmlSecKeysMngrCreate();
    xmlSecCryptoAppDefaultKeysMngrInit(gerenciador);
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
    xmlSecKeysMngrDestroy(gerenciador);
    return problema;
}

} // namespace kit
