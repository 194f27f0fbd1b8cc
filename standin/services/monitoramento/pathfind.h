#pragma once

#include "standin/services/http/servidor_http.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace standin {

// The port the demo's register names for Pathfind.
inline constexpr quint16 kPortaPathfindDemo = 8096;

// A Pathfind login: what the JSON login must carry.
struct ContaPathfind
{
    QString operationCode;
    QString userCode;
    QString uuid;
};

// Where a route stands at the service.
struct RotaPathfind
{
    QString idRoute;
    QStringList pois;  // as the last loading confirmation sent them
    int estado = 0;    // 0 none or reverted, 1 loading confirmed, 2 liberation requested, 3 liberated
    int consultas = 0; // liberation queries answered since the request
};

// The Pathfind trip-monitoring service on loopback, under /api/:
//   POST auth/login                     {"operationCode","userCode","uuid"} -> {"token"}
//   POST carregamento/confirmar         [{"idRoute","pois":[...]}]          -> 200
//   POST rota/<id>/liberacao            {}                                  -> 202 (route confirmed)
//   GET  rota/<id>/liberacao/situacao   {}                                  -> {"status":"PENDING"|"DONE"}
//   POST rota/<id>/liberacao/reversao   {}                                  -> {"status":"REVERTED"}, 400 {"status":"ERROR"}
// Every call but the login needs "Authorization: Bearer <token>" of a login, a JSON content type
// and a JSON body (401 and 400 otherwise). A liberation is answered "DONE" from the
// consultasAteLiberar-th query on.
class PathfindStandin
{
public:
    PathfindStandin();
    ~PathfindStandin();
    PathfindStandin(const PathfindStandin&) = delete;
    PathfindStandin& operator=(const PathfindStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const; // with the /api/ the register's URL carries
    ServidorHttpGravado& http();

    void adicionarConta(const ContaPathfind& conta);
    void setConsultasAteLiberar(int consultas);
    // The demo's login (operation code OPDEMO, user transdemo); a liberation is done at the second
    // query.
    void semearDemo();

    RotaPathfind rota(const QString& idRoute) const;
    int loginsAtendidos() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
