#pragma once

#include "platform/core/error.h"
#include "platform/net/xml_tree.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QUrl;
class QXmlStreamWriter;

namespace net {

class HttpClient;

// SOAP envelopes over the blocking HTTP client: the request written with QXmlStreamWriter (every
// text escaped), the reply read whole without DTD or entities, faults raised.
namespace soap {

enum class Version { Soap11, Soap12 };

// "http://schemas.xmlsoap.org/soap/envelope/" or "http://www.w3.org/2003/05/soap-envelope".
QString envelopeNamespace(Version version);
inline const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Writes what goes inside soap:Body.
using BodyWriter = std::function<void(QXmlStreamWriter&)>;

// A whole request in UTF-8: the XML declaration, soap:Envelope with the prefixes soap, xsi and xsd
// declared, and soap:Body holding what `body` writes.
QByteArray envelope(Version version, const BodyWriter& body);

// The request's Content-Type: SOAP 1.1 "text/xml; charset=utf-8" (the action travels in the
// SOAPAction header); SOAP 1.2 "application/soap+xml; charset=utf-8; action="<action>"".
QByteArray contentType(Version version, const QString& action);

// A SOAP fault from the service; the message is its fault string (1.1) or reason text (1.2).
class Fault : public platform::Error
{
public:
    Fault(const QString& code, const QString& reason) : platform::Error(reason), m_code(code) {}
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

// The first element inside the reply's Body. Raises Fault when it is a fault, XmlError when the
// text is not an envelope of that version.
XmlElement readReply(const QByteArray& reply, Version version, qint64 maxBytes = kDefaultMaxXmlBytes);

// Posts the envelope with the version's content type (and, for 1.1, the quoted SOAPAction header)
// and reads the reply. A fault raises Fault whatever the HTTP status; any other error status and
// every transport failure raise HttpError; an unreadable reply raises XmlError. The client's own
// headers, time-out and error setting are kept.
XmlElement call(HttpClient& client, const QUrl& url, Version version, const QString& action,
                const QByteArray& envelope);

} // namespace soap
} // namespace net
