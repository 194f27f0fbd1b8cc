/*
 * Receives webhook posts over HTTP, checks them and keeps the accepted ones for recebidos.
 * Estado::tratar checks the account, path, JSON body and required fields in that order, and the
 * first failure decides the answer. An accepted post gets the answer set for its integration id,
 * or a default one. Requests and control methods share one state under one mutex.
 */
#include "standin/services/checkout/webhooks.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

namespace standin {
namespace {

// The key of the message is a parameter because the default answer uses "mensagem" while refusals
// and configured answers use "message".
RespostaHttp resposta(const QString& chaveMensagem, const QString& mensagem, const QString& status, int http)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(chaveMensagem, net::OrderedJson::string(mensagem));
    corpo.add(QStringLiteral("status"), net::OrderedJson::string(status));
    return rest::json(corpo, http);
}

RespostaHttp recusa(const QString& mensagem, int http)
{
    return resposta(QStringLiteral("message"), mensagem, QStringLiteral("Erro"), http);
}

} // namespace

struct WebhooksStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    // Maps an integration id to its status and message, in that order.
    QMap<QString, QPair<QString, QString>> respostas;
    QList<WebhookRecebido> recebidos;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        QMutexLocker lock(&mutex);
        const QByteArray basica = "Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64();
        // With no user set every post is refused, so setConta or semearDemo has to come first.
        if (usuario.isEmpty() || r.cabecalho("Authorization") != basica)
            return recusa(QStringLiteral("Credenciais inválidas"), 401);
        const QStringList partes = rest::segmentos(r, QStringLiteral("api/webhooks"));
        // Exactly one segment must follow api/webhooks; it is stored as the first field of the
        // record.
        if (r.metodo != "POST" || partes.size() != 1)
            return recusa(QStringLiteral("Recurso inexistente"), 404);
        const std::optional<net::OrderedJson> corpo = rest::corpoJson(r);
        if (!corpo || !corpo->isObject())
            return recusa(QStringLiteral("Corpo JSON esperado"), 400);
        const net::OrderedJson* documento = corpo->member(QStringLiteral("documento"));
        const net::OrderedJson* operacao = corpo->member(QStringLiteral("operacao"));
        const net::OrderedJson* id = corpo->member(QStringLiteral("id_integracao"));
        const net::OrderedJson* dados = corpo->member(QStringLiteral("dados"));
        // A dados that is missing or not an object leaves this null, which the check below
        // refuses.
        const net::OrderedJson* itens = dados && dados->isObject() ? dados->member(QStringLiteral("itens")) : nullptr;
        static const QStringList operacoes = {QStringLiteral("insert"), QStringLiteral("update"),
                                              QStringLiteral("delete")};
        if (!documento || documento->kind() != net::OrderedJson::Kind::String || !operacao ||
            !operacoes.contains(operacao->text()) || !id || id->kind() != net::OrderedJson::Kind::Number ||
            !itens || !itens->isArray() || itens->items().empty())
            return recusa(QStringLiteral("Campos obrigatórios: documento, operacao, id_integracao e dados com itens"),
                          400);
        // Stored only after all checks, but before the answer is chosen, so posts answered with a
        // configured error are recorded too.
        recebidos.append({partes.front(), documento->text(), id->text(), operacao->text(), QString::fromUtf8(r.corpo)});
        if (respostas.contains(id->text())) {
            // value() returns a temporary pair; binding it to a const reference keeps both names
            // valid through the return.
            const auto& [status, mensagem] = respostas.value(id->text());
            // The HTTP status stays 200 whatever the configured status says, so the caller has to
            // read the body.
            return resposta(QStringLiteral("message"), mensagem, status, 200);
        }
        return resposta(QStringLiteral("mensagem"), QStringLiteral("Reclassificação recebida"), QStringLiteral("OK"),
                        200);
    }
};

WebhooksStandin::WebhooksStandin() : m_estado(std::make_shared<Estado>())
{
    // The handler shares ownership of the state and does not depend on this.
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Webhooks"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

WebhooksStandin::~WebhooksStandin()
{
    m_http->parar();
}

quint16 WebhooksStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void WebhooksStandin::parar()
{
    m_http->parar();
}

quint16 WebhooksStandin::porta() const
{
    return m_http->porta();
}

QString WebhooksStandin::urlBase() const
{
    // The path must match the prefix that tratar passes to segmentos.
    return m_http->urlBase() + QStringLiteral("/api/webhooks");
}

ServidorHttpGravado& WebhooksStandin::http()
{
    return *m_http;
}

void WebhooksStandin::setConta(const QString& usuario, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
}

void WebhooksStandin::semearDemo()
{
    setConta(QStringLiteral("corvanta"), QStringLiteral("demo-webhooks"));
}

void WebhooksStandin::setResposta(const QString& idIntegracao, const QString& status, const QString& mensagem)
{
    QMutexLocker lock(&m_estado->mutex);
    // A second call for the same id replaces the first answer, which then serves each later post
    // with that id.
    m_estado->respostas.insert(idIntegracao, {status, mensagem});
}

QList<WebhookRecebido> WebhooksStandin::recebidos() const
{
    QMutexLocker lock(&m_estado->mutex);
    // Returns a copy made under the lock, in order of arrival.
    return m_estado->recebidos;
}

} // namespace standin
