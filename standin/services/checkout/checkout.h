#pragma once

#include "standin/services/http/servidor_http.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

namespace standin {

// The port the demo's register names for the card checkout.
inline constexpr quint16 kPortaCheckoutDemo = 8111;

// A payment link as the service keeps it; amounts in cents, weight in grams.
struct LinkCheckout
{
    QString id;
    QString nome;
    QString descricao;
    qint64 preco = 0;
    qint64 peso = 0;
    QString shortUrl;
    QDateTime expiracao;
    QString orderNumber; // of the order its payment made; empty while nobody paid
};

// The order a link's payment made.
struct PedidoCheckout
{
    QString orderNumber;
    QString idLink;
    QString status; // "Pending", "Authorized", "Paid", "Denied", "Expired", "Canceled", "Voided"...
    qint64 preco = 0;
    QDateTime criado;
    QDateTime finalizado; // authorised or paid; invalid before
    QString codigoAutorizacao;
    QString bandeira;
    QList<qint64> capturas; // amounts captured (the order's price when no amount was given)
    QList<qint64> anulacoes;
};

// The card-checkout API on loopback, under /api:
//   POST   oauth/token  (Basic with the client's credentials) -> {"access_token","token_type","expires_in"}
//   POST   public/v1/products                -> the new link {"id","shortUrl","price","expirationDate",...}
//   PUT    public/v1/products/<id>           -> the link changed
//   GET    public/v1/products/<id>           -> the link
//   DELETE public/v1/products/<id>           -> 204
//   GET    public/v1/products/<id>/payments  -> {"productId","orders":[{"orderNumber","payment":{"price",
//          "status","createdDate",...}}]}; 404 without a body while nobody paid the link
//   GET    public/v2/orders/<orderNumber>    -> {"orderNumber","cart":{"items":[{"unitPrice"}]},"payment":
//          {"status","createdDate","finishedDate","authorizationCode","brand"}}
//   PUT    public/v2/orders/<orderNumber>/capture[?amount=<cents>] -> {"status": n}: 2 captured (the
//          payment becomes Paid), or the code of its state (1 pending, 3 denied, 4 expired, 5
//          cancelled, ...) when it cannot be captured
//   PUT    public/v2/orders/<orderNumber>/void[?amount=<cents>]    -> {"status": 5}, the payment Voided
// Every other call needs a bearer token the service issued and that has not expired (401), a JSON
// content type and a JSON body ("{}" on GET and DELETE; 400 otherwise); unknown links and orders
// are 404. Payments move by control calls (pagarLink, moverPagamento); capture and void answer a
// scripted status when one is set for the order.
class CheckoutStandin
{
public:
    CheckoutStandin();
    ~CheckoutStandin();
    CheckoutStandin(const CheckoutStandin&) = delete;
    CheckoutStandin& operator=(const CheckoutStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const; // http://127.0.0.1:<port>/api, as the register's URL
    ServidorHttpGravado& http();

    void setCredenciais(const QString& cliente, const QString& segredo);
    // The demo's client (transdemo, demo-checkout); every new link is paid at once, authorised.
    void semearDemo();
    // Seconds a new token lasts (expires_in; 3600 unless set).
    void setValidadeToken(int segundos);
    // Every token issued so far expires now: later calls with them answer 401.
    void expirarTokens();
    // A new link is paid at once by the customer, its payment authorised (the demo's customer).
    void setAutorizarLinks(bool autorizar);

    // The customer pays the link: an order in that status (its price the link's); its number.
    QString pagarLink(const QString& idLink, const QString& status = QStringLiteral("Pending"));
    // The payment of the order moves to `status` ("Authorized", "Paid", "Denied", ...).
    void moverPagamento(const QString& orderNumber, const QString& status);
    // Capture and void of the order answer {"status": status} and change nothing.
    void setStatusTransacao(const QString& orderNumber, int status);

    QMap<QString, LinkCheckout> links() const;
    QMap<QString, PedidoCheckout> pedidos() const;
    int tokensEmitidos() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
