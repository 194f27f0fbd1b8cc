#include "standin/services/monitoramento/ravex.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

namespace standin {

struct RavexStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    QSet<QString> tokens;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        if (r.metodo != "POST" || rest::segmentos(r, QStringLiteral("api")) != QStringList{QStringLiteral("token")})
            return rest::json(QStringLiteral("{\"error\":\"recurso inexistente\"}"), 404);
        if (!r.cabecalho("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
            return rest::json(QStringLiteral("{\"error\":\"unsupported_media_type\"}"), 415);
        QMutexLocker lock(&mutex);
        if (usuario.isEmpty() || r.valorCorpo(QStringLiteral("grant_type")) != QLatin1String("password") ||
            r.valorCorpo(QStringLiteral("username")) != usuario || r.valorCorpo(QStringLiteral("password")) != senha)
            return rest::json(QStringLiteral("{\"error\":\"invalid_grant\"}"), 400);
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        tokens.insert(token);
        return rest::json(
            QStringLiteral("{\"access_token\":\"%1\",\"token_type\":\"bearer\",\"expires_in\":7199}").arg(token));
    }
};

RavexStandin::RavexStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Ravex"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

RavexStandin::~RavexStandin()
{
    m_http->parar();
}

quint16 RavexStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void RavexStandin::parar()
{
    m_http->parar();
}

quint16 RavexStandin::porta() const
{
    return m_http->porta();
}

QString RavexStandin::urlBase() const
{
    return m_http->urlBase() + QStringLiteral("/api/");
}

ServidorHttpGravado& RavexStandin::http()
{
    return *m_http;
}

void RavexStandin::setConta(const QString& usuario, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
}

bool RavexStandin::tokenEmitido(const QString& token) const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->tokens.contains(token);
}

} // namespace standin
