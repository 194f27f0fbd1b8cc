#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace net {
class HttpClient;
}

// The client of the insurer's endorsement service (port type ATMWebSvrPortType): SOAP 1.1 in RPC
// style with section-5 encoding, namespace "urn:ATMWebSvr", every parameter and result an
// xsd:string, declared in ISO-8859-1. The module calls only averbaCTe20.
namespace seguro {

inline const QString kNamespaceATM = QStringLiteral("urn:ATMWebSvr");
inline const QString kEncodingStyle = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

class ATMWebSvrPortType
{
public:
    virtual ~ATMWebSvrPortType() = default;
    // The insurer's reply (an XML document as text). A transport failure, an HTTP error, a SOAP
    // fault or a reply that is not the operation's raises with its text.
    virtual QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                                const QString& xmlCTe) = 0;
};

// A proxy bound to `endereco` (the insurer service address setting when empty); the service
// description route is never taken. Without a transport it owns one with the logistics settings'
// time-out and reply limit.
std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool usarWsdl, const QString& endereco = {},
                                                        net::HttpClient* transporte = nullptr);

// The request as posted: ISO-8859-1 bytes, characters outside Latin-1 as character references.
QByteArray envelopeAverbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                               const QString& xmlCTe);

} // namespace seguro
