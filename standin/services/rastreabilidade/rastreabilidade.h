#pragma once

#include "standin/services/http/servidor_http.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace standin {

// The port of the demo's traceability address (MERVA_VEN.PARAMETROS.URL_SAFE_TRACE of company 5).
inline constexpr quint16 kPortaRastreabilidadeDemo = 8140;

// An order document the service took.
struct PedidoRastreabilidade
{
    QString numero;    // numeroPedido
    QString usuario;   // the account that sent it
    QByteArray bytes;  // the body as received
    QString documento; // the same, decoded by its declared charset
    QString protocolo;
    QDateTime quando;
};

// The traceability service on loopback: POST of one order document (the element "pedido" with its
// origin records and boxes) to /rastreabilidade/pedidos, as application/xml or text/xml with its
// charset (windows-1252, iso-8859-1 or utf-8; windows-1252 when none is declared), the account in
// HTTP Basic authentication. The service reads the document and judges it as the real one does:
// an order needs its number, SIF, return address, species group, the web-service tag "SAFETRACE",
// at least one box and one origin record; each box and origin record its own data (product,
// weights with three decimals, dates "YYYY-MM-DD hh:mm:ss UTC", CNPJ, SIF, invoice, GTA...).
//
// Replies are text/plain in windows-1252: 200 "Pedido <n> recebido. Protocolo <p>." for an
// accepted order (an order sent again is taken again, with a new protocol); otherwise a text that
// begins with "FALHA: " and says why, with 401 (account), 400 (not well-formed XML), 415 (content
// type or charset), 422 (content, or a refusal scripted for the order), 404 or 405.
class RastreabilidadeStandin
{
public:
    RastreabilidadeStandin();
    ~RastreabilidadeStandin();
    RastreabilidadeStandin(const RastreabilidadeStandin&) = delete;
    RastreabilidadeStandin& operator=(const RastreabilidadeStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlServico() const; // http://127.0.0.1:<port>/rastreabilidade/pedidos
    ServidorHttpGravado& http();

    void setConta(const QString& usuario, const QString& senha);
    // The demo's account (frigodemo).
    void semearDemo();
    // The order of that number is refused with "FALHA: " + motivo, whatever it holds.
    void recusarPedido(const QString& numero, const QString& motivo);
    void limparRecusas();

    // The orders taken, in the order they came.
    QList<PedidoRastreabilidade> recebidos() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
