#include "standin/services/monitoramento/pathfind.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

namespace standin {

struct PathfindStandin::Estado
{
    mutable QMutex mutex;
    QList<ContaPathfind> contas;
    QSet<QString> tokens;
    QMap<QString, RotaPathfind> rotas;
    int consultasAteLiberar = 1;
    int logins = 0;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        const QStringList partes = rest::segmentos(r, QStringLiteral("api"));
        const std::optional<net::OrderedJson> corpo = rest::corpoJson(r);
        QMutexLocker lock(&mutex);
        if (partes == QStringList{QStringLiteral("auth"), QStringLiteral("login")} && r.metodo == "POST")
            return login(corpo);
        if (!autorizado(r))
            return rest::json(QStringLiteral("{\"error\":\"não autorizado\"}"), 401);
        if (!corpo)
            return rest::json(QStringLiteral("{\"error\":\"corpo JSON esperado\"}"), 400);
        if (partes == QStringList{QStringLiteral("carregamento"), QStringLiteral("confirmar")} && r.metodo == "POST")
            return confirmar(*corpo);
        if (partes.size() >= 3 && partes.at(0) == QLatin1String("rota") && partes.at(2) == QLatin1String("liberacao")) {
            RotaPathfind& rota = rotas[partes.at(1)];
            rota.idRoute = partes.at(1);
            if (partes.size() == 3 && r.metodo == "POST")
                return liberar(rota);
            if (partes.size() == 4 && partes.at(3) == QLatin1String("situacao") && r.metodo == "GET")
                return consultar(rota);
            if (partes.size() == 4 && partes.at(3) == QLatin1String("reversao") && r.metodo == "POST")
                return reverter(rota);
        }
        return rest::json(QStringLiteral("{\"error\":\"recurso inexistente\"}"), 404);
    }

    RespostaHttp login(const std::optional<net::OrderedJson>& corpo)
    {
        auto campo = [&](const char* nome) {
            const net::OrderedJson* v = corpo && corpo->isObject() ? corpo->member(QString::fromLatin1(nome)) : nullptr;
            return v ? v->text() : QString();
        };
        for (const ContaPathfind& c : contas) {
            if (c.operationCode == campo("operationCode") && c.userCode == campo("userCode") && c.uuid == campo("uuid")) {
                const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
                tokens.insert(token);
                ++logins;
                return rest::json(QStringLiteral("{\"token\":\"%1\"}").arg(token));
            }
        }
        return rest::json(QStringLiteral("{\"error\":\"credenciais inválidas\"}"), 401);
    }

    bool autorizado(const RequisicaoGravada& r) const
    {
        const QByteArray cabecalho = r.cabecalho("Authorization");
        return cabecalho.startsWith("Bearer ") && tokens.contains(QString::fromLatin1(cabecalho.mid(7)));
    }

    RespostaHttp confirmar(const net::OrderedJson& corpo)
    {
        if (!corpo.isArray() || corpo.items().size() != 1 || !corpo.items().front().isObject())
            return rest::json(QStringLiteral("{\"error\":\"esperada uma lista com uma rota\"}"), 400);
        const net::OrderedJson& item = corpo.items().front();
        const net::OrderedJson* id = item.member(QStringLiteral("idRoute"));
        const net::OrderedJson* pois = item.member(QStringLiteral("pois"));
        if (!id || id->kind() != net::OrderedJson::Kind::String || !pois || !pois->isArray())
            return rest::json(QStringLiteral("{\"error\":\"idRoute e pois são obrigatórios\"}"), 400);
        RotaPathfind& rota = rotas[id->text()];
        rota.idRoute = id->text();
        rota.pois.clear();
        for (const net::OrderedJson& poi : pois->items())
            rota.pois << poi.text();
        rota.estado = 1;
        return rest::json(QStringLiteral("{\"idRoute\":\"%1\",\"status\":\"CONFIRMED\"}").arg(rota.idRoute));
    }

    RespostaHttp liberar(RotaPathfind& rota)
    {
        if (rota.estado != 1)
            return rest::json(QStringLiteral("{\"error\":\"carregamento não confirmado\"}"), 409);
        rota.estado = 2;
        rota.consultas = 0;
        return rest::json(QStringLiteral("{\"status\":\"REQUESTED\"}"), 202);
    }

    RespostaHttp consultar(RotaPathfind& rota)
    {
        if (rota.estado == 2 && ++rota.consultas >= consultasAteLiberar)
            rota.estado = 3;
        if (rota.estado == 3)
            return rest::json(QStringLiteral("{\"status\":\"DONE\"}"));
        if (rota.estado == 2)
            return rest::json(QStringLiteral("{\"status\":\"PENDING\"}"));
        return rest::json(QStringLiteral("{\"status\":\"NOT_REQUESTED\"}"));
    }

    RespostaHttp reverter(RotaPathfind& rota)
    {
        if (rota.estado < 2)
            return rest::json(QStringLiteral("{\"status\":\"ERROR\"}"), 400);
        rota.estado = 0;
        return rest::json(QStringLiteral("{\"status\":\"REVERTED\"}"));
    }
};

PathfindStandin::PathfindStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Pathfind"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

PathfindStandin::~PathfindStandin()
{
    m_http->parar();
}

quint16 PathfindStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void PathfindStandin::parar()
{
    m_http->parar();
}

quint16 PathfindStandin::porta() const
{
    return m_http->porta();
}

QString PathfindStandin::urlBase() const
{
    return m_http->urlBase() + QStringLiteral("/api/");
}

ServidorHttpGravado& PathfindStandin::http()
{
    return *m_http;
}

void PathfindStandin::adicionarConta(const ContaPathfind& conta)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->contas.append(conta);
}

void PathfindStandin::setConsultasAteLiberar(int consultas)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->consultasAteLiberar = consultas;
}

void PathfindStandin::semearDemo()
{
    adicionarConta({QStringLiteral("OPDEMO"), QStringLiteral("transdemo"),
                    QStringLiteral("6f1c2a9e-5b7d-4e21-9c3a-0d5e7f4b8a12")});
    setConsultasAteLiberar(2);
}

RotaPathfind PathfindStandin::rota(const QString& idRoute) const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->rotas.value(idRoute);
}

int PathfindStandin::loginsAtendidos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->logins;
}

} // namespace standin
