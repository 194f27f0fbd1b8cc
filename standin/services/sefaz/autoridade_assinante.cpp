#include "standin/services/sefaz/autoridade_interna.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace standin::sefaz::interno {

namespace {

const QString kXmlDsig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

// Every element of that local name, in document order.
QList<QDomElement> elementos(const QDomNode& raiz, const QString& nome)
{
    QList<QDomElement> encontrados;
    for (QDomElement filho = raiz.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement()) {
        if (filho.localName() == nome || filho.tagName() == nome)
            encontrados.append(filho);
        encontrados.append(elementos(filho, nome));
    }
    return encontrados;
}

} // namespace

QString cnpjDoCertificado(const QSslCertificate& certificado)
{
    // An ICP-Brasil certificate names its holder's CNPJ (or CPF) after the name in its common
    // name: "EMPRESA LTDA:12345678000190".
    static const QRegularExpression documento(QStringLiteral("(?:^|\\D)(\\d{14}|\\d{11})$"));
    for (const QString& nome : certificado.subjectInfo(QSslCertificate::CommonName)) {
        const QRegularExpressionMatch m = documento.match(nome.trimmed());
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

QList<QSslCertificate> certificadosAssinante(const QString& xml, const QString& elemento)
{
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml), true) || !documento.doctype().name().isEmpty())
        return {};
    const QList<QDomElement> assinados = elementos(documento, elemento);
    if (assinados.isEmpty())
        return {};
    const QString referencia = QLatin1Char('#') + assinados.first().attribute(QStringLiteral("Id"));
    for (const QDomElement& assinatura : elementos(documento, QStringLiteral("Signature"))) {
        if (assinatura.namespaceURI() != kXmlDsig)
            continue;
        const QList<QDomElement> referencias = elementos(assinatura, QStringLiteral("Reference"));
        if (referencias.isEmpty() || referencias.first().attribute(QStringLiteral("URI")) != referencia)
            continue;
        QList<QSslCertificate> certificados;
        for (const QDomElement& x509 : elementos(assinatura, QStringLiteral("X509Certificate"))) {
            const QSslCertificate certificado(
                QByteArray::fromBase64(x509.text().simplified().remove(QLatin1Char(' ')).toLatin1()), QSsl::Der);
            if (certificado.isNull())
                return {};
            certificados.append(certificado);
        }
        return certificados;
    }
    return {};
}

std::optional<Recusa> verificarAssinante(const Contexto& contexto, const QString& xml, const QString& elemento,
                                         const QString& cnpjAutor)
{
    const QList<QSslCertificate> certificados = certificadosAssinante(xml, elemento);
    if (contexto.configuracao.validarAssinatura) {
        // The signing certificate first, then the signature it makes.
        if (auto recusa = verificarCertificadoAssinante(contexto, certificados))
            return recusa;
        if (!verificarAssinaturas(xml, elemento).isEmpty())
            return Recusa{QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado")};
    }
    if (!contexto.configuracao.validarEmitente)
        return std::nullopt;
    // The signature speaks for whoever holds the certificate: the emitter's own company (any of
    // its branches), never another.
    const QString cnpjAssinante = cnpjDoCertificado(certificados.value(0));
    if (cnpjAssinante.isEmpty() || !mesmaRaiz(somenteDigitos(cnpjAutor), cnpjAssinante))
        return Recusa{QStringLiteral("213"),
                      QStringLiteral("Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")};
    return std::nullopt;
}

} // namespace standin::sefaz::interno
