#pragma once

#include "standin/services/http/servidor_http.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace standin {

// The port the demo's register names for the Ravex REST service.
inline constexpr quint16 kPortaRavexDemo = 8099;

// An order of a planned route: its number (the ERP's order) and loading order (none: absent).
struct PedidoPlanejado
{
    qint64 numero = 0;
    std::optional<int> ordemCarregamento;
};

// A route the service planned for a vehicle, at a time.
struct RotaPlanejada
{
    qint64 id = 0;
    QString placa;
    qint64 distanciaMetros = 0;
    QDateTime planejadaEm; // the local clock
    QList<PedidoPlanejado> pedidos;
    bool cancelada = false;
    bool pedidosCancelados = false;
};

// The Ravex route-planning and trip-monitoring REST service on loopback, under /api/:
//   POST token (form: password, username, grant_type=password) -> {"access_token","token_type","expires_in"}
//   GET  estados/<país>/<sigla>, estados/<estadoId>/cidades/<nome>, transportadoras/<cnpj_cpf>
//        -> {"success":true,"id":n} or 404 {"success":false}
//   POST tiposveiculo, veiculos, gruposreferencia, pontosreferencia, produtos, pedidos,
//        pedidos/<id>/itens -> {"success":true,"data":<new id>}
//   PUT  veiculos/<id>, pontosreferencia/<id> (the latter answers the id under "id")
//   GET  rotas?pDataInicial=..&pDataFinal=.. -> the routes planned in [start, end):
//        {"success":true,"id":..,"data":[{"id","veiculo":{"Placa"},"distanciaAjustadaemMetros"}]}
//   GET  rotas/<id>/itens -> {"success":true,"id":..,"data":[{"pedido":{"numero","ordemCarregamento"}}]}
//   PUT  rotas/<id>/cancelar, rotas/<id>/pedidos/cancelar (after the route) -> {"success":true,"data":text}
//   GET  viagensfaturadas/identificador/<identificador> -> the active trip's id
//   POST viagensfaturadas, viagensfaturadas/<trip>/entregas,
//        viagensfaturadas/<trip>/entregas/<delivery>/notasfiscais,
//        viagensfaturadas/<trip>/entregas/<delivery>/notasfiscais/<note>/itens -> the new id
//   GET  viagensfaturadas/<trip>/entregas/pontoreferencia/<point> -> the delivery's id
//   PUT  viagensfaturadas/<trip>/cancelar {"motivoId":n} -> the trip and everything under it forgotten
// Every call but the login needs "Authorization: Bearer <token>" of a login (401) and a JSON
// object body ("{}" on GET) declared as application/json (400). A body must carry exactly the keys
// of its document (400 naming what is missing or unknown), and the ids it and the address name
// must be the service's (404). Ids are numbers handed out from 5001 on. An order received while a
// plate is set for planning joins that plate's open route, planned now; a route stops taking
// orders once an import has listed it.
class RavexStandin
{
public:
    RavexStandin();
    ~RavexStandin();
    RavexStandin(const RavexStandin&) = delete;
    RavexStandin& operator=(const RavexStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const; // with the /api/ the register's URL carries
    ServidorHttpGravado& http();

    void setConta(const QString& usuario, const QString& senha);
    // Whether a token was handed out by a login.
    bool tokenEmitido(const QString& token) const;

    void adicionarEstado(const QString& sigla, qint64 id); // in Brasil
    void adicionarCidade(qint64 estadoId, const QString& nome, qint64 id);
    void adicionarTransportadora(const QString& cnpjCpf, qint64 id);
    // A route planned at `quando`; returns its id.
    qint64 planejarRota(const QString& placa, qint64 distanciaMetros, const QList<PedidoPlanejado>& pedidos,
                        const QDateTime& quando);
    // The plate the orders received from now on are planned for (empty: none).
    void setPlanejamento(const QString& placa, qint64 distanciaMetros);
    // The demo's account (transdemo), the states and the cities of the demo's customers, and its
    // truck JKL4M56 planned for every order received.
    void semearDemo();

    std::optional<RotaPlanejada> rota(qint64 id) const;
    // The id of the active billed trip with that identifier; 0 when there is none.
    qint64 viagemFaturada(const QString& identificador) const;
    // How many deliveries, notes and note items the active trip with that identifier holds.
    struct ConteudoViagem
    {
        int entregas = 0;
        int notas = 0;
        int itens = 0;
    };
    ConteudoViagem conteudoViagem(const QString& identificador) const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
