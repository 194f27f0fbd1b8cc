#pragma once

#include "platform/net/xml_tree.h"
#include "standin/services/http/servidor_http.h"

#include <QString>
#include <functional>

class QXmlStreamWriter;

// What the SOAP stand-ins of the insurer and of the Ravex trip service share: reading a request's
// envelope as a SOAP 1.1 or 1.2 server does, and writing replies and faults.
namespace standin::soap {

// Why a request does not fit its operation; answered as a SOAP fault.
struct Recusa
{
    QString texto;
};

struct Requisicao
{
    bool soap12 = false;
    QString acao; // the SOAPAction header (1.1) or the content type's action (1.2), unquoted
    net::XmlElement envelope;

    // The one element inside Body.
    const net::XmlElement& operacao() const { return envelope.child(u"Body")->children.front(); }
};

// "text/xml" with a SOAPAction header is SOAP 1.1, "application/soap+xml" SOAP 1.2 (when
// `aceita12`); the envelope must be of that version and its Body hold exactly one element. Raises
// Recusa otherwise.
Requisicao lerRequisicao(const RequisicaoGravada& r, bool aceita12);

// A reply envelope of the request's version whose Body holds what `corpo` writes. With `latin1` it
// is declared and sent in ISO-8859-1 (characters outside it as references), else in UTF-8.
RespostaHttp resposta(bool soap12, const std::function<void(QXmlStreamWriter&)>& corpo, bool latin1 = false);

// A fault (HTTP 500) carrying `texto`.
RespostaHttp falha(bool soap12, const QString& texto);

} // namespace standin::soap
