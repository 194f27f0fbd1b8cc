#include "platform/net/soap.h"

#include "platform/net/http_client.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace net::soap {
namespace {

// Puts the client's settings back however the call ends.
struct ClientState
{
    HttpClient& client;
    bool errorOnStatus;
    QByteArray soapAction;

    explicit ClientState(HttpClient& c) : client(c), errorOnStatus(c.errorOnStatus())
    {
        for (const RawHeader& h : c.headers())
            if (h.first.compare("SOAPAction", Qt::CaseInsensitive) == 0)
                soapAction = h.second;
    }
    ~ClientState()
    {
        client.setErrorOnStatus(errorOnStatus);
        if (soapAction.isNull())
            client.removeHeader("SOAPAction");
        else
            client.setHeader("SOAPAction", soapAction);
    }
};

QString faultText(const XmlElement& fault, Version version, QString& code)
{
    if (version == Version::Soap11) {
        code = fault.childText(u"faultcode").trimmed();
        return fault.childText(u"faultstring").trimmed();
    }
    if (const XmlElement* c = fault.child(u"Code"))
        code = c->childText(u"Value").trimmed();
    if (const XmlElement* reason = fault.child(u"Reason"))
        return reason->childText(u"Text").trimmed();
    return {};
}

} // namespace

QString envelopeNamespace(Version version)
{
    return version == Version::Soap11 ? QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/")
                                      : QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
}

QByteArray envelope(Version version, const BodyWriter& body)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(envelopeNamespace(version), QStringLiteral("soap"));
    w.writeNamespace(kXsiNamespace, QStringLiteral("xsi"));
    w.writeNamespace(kXsdNamespace, QStringLiteral("xsd"));
    w.writeStartElement(envelopeNamespace(version), QStringLiteral("Envelope"));
    w.writeStartElement(envelopeNamespace(version), QStringLiteral("Body"));
    if (body)
        body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

QByteArray contentType(Version version, const QString& action)
{
    if (version == Version::Soap11)
        return "text/xml; charset=utf-8";
    return "application/soap+xml; charset=utf-8; action=\"" + action.toUtf8() + '"';
}

XmlElement readReply(const QByteArray& reply, Version version, qint64 maxBytes)
{
    XmlElement root = parseXml(reply, maxBytes);
    const QString ns = envelopeNamespace(version);
    if (root.name != QLatin1String("Envelope") || root.namespaceUri != ns)
        throw XmlError(QStringLiteral("A resposta não é um envelope SOAP."));
    const XmlElement* body = root.child(u"Body");
    if (!body || body->namespaceUri != ns || body->children.empty())
        throw XmlError(QStringLiteral("A resposta SOAP não traz conteúdo em Body."));
    const XmlElement& first = body->children.front();
    if (first.name == QLatin1String("Fault") && first.namespaceUri == ns) {
        QString code;
        QString text = faultText(first, version, code);
        if (text.isEmpty())
            text = QStringLiteral("O serviço respondeu com uma falha SOAP sem descrição.");
        throw Fault(code, text);
    }
    return first;
}

XmlElement call(HttpClient& client, const QUrl& url, Version version, const QString& action,
                const QByteArray& envelope)
{
    ClientState state(client);
    client.setErrorOnStatus(false);
    if (version == Version::Soap11)
        client.setHeader("SOAPAction", '"' + action.toUtf8() + '"');
    else
        client.removeHeader("SOAPAction");
    const HttpReply reply = client.post(url, envelope, contentType(version, action));
    if (reply.status >= 400) {
        // A fault travels with an error status; anything else is the status itself.
        try {
            readReply(reply.body, version, client.maxReplyBytes());
        } catch (const Fault&) {
            throw;
        } catch (const XmlError&) {
            // Not a fault envelope: the status is what is reported.
        }
        throw HttpClient::statusError(url, reply);
    }
    return readReply(reply.body, version, client.maxReplyBytes());
}

} // namespace net::soap
