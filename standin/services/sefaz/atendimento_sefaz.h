#pragma once

#include "platform/kit/componentes.h"
#include "standin/services/http/servidor_http.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

// The authority's web services as the stand-in serves them: reads the SOAP 1.2 request of a
// service, judges it as the real authority does and answers its reply document in SOAP. The same
// for the HTTPS server and for the in-process double of the network.
namespace standin::sefaz {

// One request as it reached the authority.
struct RequisicaoSefaz
{
    QString caminho; // "/SVRS/homologacao/MDFeRecepcaoSinc"
    QByteArray corpo;
    QSslCertificate certificado; // the client's; null when it presented none
    // Content-Type as received: "application/soap+xml; charset=utf-8; action=..."
    QByteArray tipoConteudo;
};

// The largest request body the authority's web server takes (HTTP 413 past it, nothing read). Up to
// it every request is read and judged; a message past the manuals' 500 KB is answered with 214.
inline constexpr qint64 kLimiteCorpo = 10 * 1024 * 1024;

// The path of a service on the stand-in: "/<authorizer>/<homologacao|producao>/<service>". The
// authorizer says which service answers: "SVC-AN", "SVC-RS", "SVC-SP" and "EPEC" are the
// contingency ones, any other the normal one of the states.
QString caminhoServico(const QString& autorizador, kit::Ambiente ambiente, const QString& servico);

// Serves one request:
// - an unknown path is 404; a client without certificate is refused (403) before anything is read;
// - a body that is not SOAP 1.2 (415), a SOAP action that is not the service's operation, an
//   envelope that cannot be read or that is not the service's, are SOAP faults (400);
// - the transmitter's certificate must be a client's certificate of an end entity (280), in force
//   (281), chained to a root the authority trusts (283, 285) and hold a CNPJ (282);
// - a message past 500 KB is answered with 214, read or not;
// - a service scripted unavailable answers its status (108, 109) without processing;
// - the message is judged by its schema before anything else of it (215 naming the element);
// - scripted faults of the network come out as such (no answer, HTTP 500, SOAP fault);
// - a state file that went missing, empty or unreadable is a fault of the service (500), never
//   a new authority.
RespostaHttp atender(SefazSimulada& sefaz, const RequisicaoSefaz& requisicao);

} // namespace standin::sefaz
