#pragma once

#include "standin/services/http/servidor_http.h"

#include <QList>
#include <QString>
#include <memory>

namespace standin {

// The port the demo's register names for the webhooks API.
inline constexpr quint16 kPortaWebhooksDemo = 8110;

// A webhook as the service received it.
struct WebhookRecebido
{
    QString recurso;       // the path after /api/webhooks/
    QString documento;     // "Reclassificacao"
    QString idIntegracao;  // as written in the body
    QString operacao;      // "insert", "update" or "delete"
    QString corpo;         // the body as received
};

// The webhooks API on loopback, under /api/webhooks/: POST <recurso> with a JSON object carrying
// "documento", "operacao" ("insert", "update" or "delete"), a numeric "id_integracao" and an object
// "dados" with an array "itens". Answers 200 {"mensagem": ..., "status": "OK"}, or the status and
// message scripted for the id (still 200). Basic authentication of the account on every call (401
// otherwise); a body that is not such an object is refused with 400 and
// {"status": "Erro", "message": ...}. Every request is recorded by the harness (http()), whose
// scripts give delays, drops and bare statuses (a 403 without body); stopping it refuses
// connections.
class WebhooksStandin
{
public:
    WebhooksStandin();
    ~WebhooksStandin();
    WebhooksStandin(const WebhooksStandin&) = delete;
    WebhooksStandin& operator=(const WebhooksStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const; // http://127.0.0.1:<port>/api/webhooks, as the register's URL
    ServidorHttpGravado& http();

    void setConta(const QString& usuario, const QString& senha);
    // The demo's account (corvanta, demo-webhooks).
    void semearDemo();
    // The reply's "status" and "message" for the webhooks of that id.
    void setResposta(const QString& idIntegracao, const QString& status, const QString& mensagem);

    QList<WebhookRecebido> recebidos() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
