#include "integrations/cliente_rest.h"

#include "integrations/situacao_integracao.h"
#include "platform/net/http_client.h"

#include <QUrl>

namespace integracoes {

ClienteRest::ClienteRest(QObject* dono) : m_http(new net::HttpClient(dono))
{
    m_http->setErrorOnStatus(false);
}

void ClienteRest::configurar(int tempoLimiteMs, qint64 limiteRespostaBytes)
{
    m_http->setTimeoutMs(tempoLimiteMs);
    m_http->setMaxReplyBytes(limiteRespostaBytes);
}

void ClienteRest::reset()
{
    m_cabecalhos.clear();
    m_resposta = RespostaRest();
}

void ClienteRest::autenticacaoBasica(const QString& usuario, const QString& senha)
{
    m_autorizacao = "Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64();
}

void ClienteRest::autenticacaoPortador(const QString& token)
{
    if (token.isEmpty())
        m_autorizacao.clear();
    else
        m_autorizacao = "Bearer " + token.toUtf8();
}

void ClienteRest::cabecalho(const QByteArray& nome, const QByteArray& valor)
{
    m_cabecalhos.append({nome, valor});
}

const RespostaRest& ClienteRest::executar(const QByteArray& verbo, const QString& url, const QString& corpo,
                                          const QByteArray& tipo)
{
    m_resposta = RespostaRest();
    m_http->clearHeaders();
    for (const auto& [nome, valor] : m_cabecalhos)
        m_http->setHeader(nome, valor);
    if (!m_autorizacao.isEmpty())
        m_http->setHeader("Authorization", m_autorizacao);
    const QUrl endereco(url);
    net::HttpReply reply;
    try {
        reply = m_http->send(verbo, endereco, corpo.toUtf8(), tipo);
    } catch (const net::HttpError& e) {
        m_http->clearHeaders();
        // No status came back: the call is logged by the failure seen, never as an unknown error.
        m_resposta.status = e.refused() ? kStatusConexaoRecusada : kStatusFalhaSemResposta;
        throw FalhaRest(QStringLiteral("REST request failed: ") + e.message());
    }
    m_http->clearHeaders();
    m_resposta.status = reply.status;
    m_resposta.texto = reply.text();
    if (reply.status >= 500)
        throw FalhaRest(net::HttpClient::statusError(endereco, reply).message());
    const std::optional<net::OrderedJson> lido = net::OrderedJson::parse(m_resposta.texto);
    if (lido && !lido->isObject())
        throw FalhaRest(QStringLiteral("A resposta de %1 não é um objeto JSON.").arg(net::HttpClient::describe(endereco)));
    if (lido)
        m_resposta.objeto = *lido;
    return m_resposta;
}

QString comSegmento(const QString& url, const QString& valor)
{
    return url + QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

QString comMarcador(const QString& url, const QString& marcador, const QString& valor)
{
    QString saida = url;
    return saida.replace(marcador, QString::fromLatin1(QUrl::toPercentEncoding(valor)));
}

} // namespace integracoes
