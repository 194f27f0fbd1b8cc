#pragma once

#include "platform/core/error.h"
#include "platform/net/ordered_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QObject;

namespace net {
class HttpClient;
}

namespace integracoes {

// A REST exchange that failed before a reply could be judged: a transport failure ("REST request
// failed: " and the reason; a time-out is one), an error status of 500 or above (the HTTP error
// text), or a reply that is JSON but not an object. The reply, when one arrived, stays readable
// in ClienteRest::resposta().
class FalhaRest : public platform::Error
{
public:
    using platform::Error::Error;
};

struct RespostaRest
{
    // The reply's status; 0 before the call, kStatusConexaoRecusada or kStatusFalhaSemResposta when
    // the call failed without one (refused, dropped, cut, too large, timed out, TLS).
    int status = 0;
    QString texto;   // the body as received
    net::OrderedJson objeto = net::OrderedJson::object(); // the body as a JSON object; empty when not JSON
};

// The trip-monitoring form's REST client, request and response: one exchange at a time. The
// authentication set on it stays from call to call; everything else of a request is given anew.
// Statuses below 500 arrive as replies, to be judged by the resource.
class ClienteRest
{
public:
    explicit ClienteRest(QObject* dono);

    void configurar(int tempoLimiteMs, qint64 limiteRespostaBytes);

    // Forgets the last request's parameters and reply; the authentication stays.
    void reset();
    void autenticacaoBasica(const QString& usuario, const QString& senha);
    void autenticacaoPortador(const QString& token); // an empty token: no authentication
    void cabecalho(const QByteArray& nome, const QByteArray& valor);

    // Sends the body with its content type (also with GET) and reads the reply.
    const RespostaRest& executar(const QByteArray& verbo, const QString& url, const QString& corpo,
                                 const QByteArray& tipo = "application/json");
    const RespostaRest& resposta() const { return m_resposta; }

private:
    net::HttpClient* m_http;
    QByteArray m_autorizacao;
    QList<QPair<QByteArray, QByteArray>> m_cabecalhos;
    RespostaRest m_resposta;
};

// The URL followed directly by the value, percent-encoded as one path segment.
QString comSegmento(const QString& url, const QString& valor);
// The URL with every occurrence of the marker (":id_viagem", ":idRoute") replaced by the value,
// percent-encoded as one path segment.
QString comMarcador(const QString& url, const QString& marcador, const QString& valor);

} // namespace integracoes
