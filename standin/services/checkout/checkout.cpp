/*
 * Serves a card-checkout API over HTTP and keeps its tokens, links and orders in memory. Each
 * request reaches Estado::tratar, which locks the state, issues a token or checks the bearer token
 * and the JSON body, then hands over to produtos or pedido. A client gets a token, creates a link
 * and, once the link is paid, captures or voids the resulting order. Payment has no HTTP call:
 * pagarLink or the automatic setting creates the order. The control methods take the same mutex as
 * the requests.
 */
#include "standin/services/checkout/checkout.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUuid>

namespace standin {
namespace {

net::OrderedJson texto(const QString& valor)
{
    return net::OrderedJson::string(valor);
}

// An invalid date becomes an empty string; a valid one goes out in UTC, to the second.
QString iso(const QDateTime& data)
{
    return data.isValid() ? data.toUTC().toString(Qt::ISODate) : QString();
}

RespostaHttp mensagem(const QString& texto, int status)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    // The parameter hides the helper texto(), so the JSON string is built directly here.
    corpo.add(QStringLiteral("message"), net::OrderedJson::string(texto));
    return rest::json(corpo, status);
}

RespostaHttp vazia(int status)
{
    RespostaHttp resposta;
    resposta.status = status;
    return resposta;
}

// The code a capture or void answers for a payment that is not (or no longer) authorised.
int codigoDoStatus(const QString& status)
{
    // Upper-casing makes "Paid" and "PAID" both give 2, so the control calls need not match case.
    const QString s = status.toUpper();
    if (s == QLatin1String("PENDING"))
        return 1;
    if (s == QLatin1String("PAID"))
        return 2;
    if (s == QLatin1String("DENIED"))
        return 3;
    if (s == QLatin1String("EXPIRED"))
        return 4;
    // Both words share code 5, so an order moved to "Canceled" answers like a voided one.
    if (s == QLatin1String("CANCELED") || s == QLatin1String("VOIDED"))
        return 5;
    if (s == QLatin1String("NOT FINISHED"))
        return 6;
    if (s == QLatin1String("AUTHORIZED"))
        return 7;
    if (s == QLatin1String("CHARGEBACK"))
        return 8;
    // Any other word gives 0, which neither capture nor void acts on and mover does not count as
    // finished.
    return 0;
}

} // namespace

// State shared by the HTTP handler and the control methods. tratar and the CheckoutStandin methods
// take the mutex; token, produtos, pedido, pagar and mover expect it to be held already. QMutex is
// not recursive by default, so locking again inside one of them would deadlock.
struct CheckoutStandin::Estado
{
    mutable QMutex mutex;
    QString cliente;
    QString segredo;
    int validadeToken = 3600;
    bool autorizarLinks = false;
    QMap<QString, QDateTime> tokens; // token -> expiry
    int emitidos = 0;
    QMap<QString, LinkCheckout> links;
    QMap<QString, PedidoCheckout> pedidos;
    // Codes set by order number; an entry overrides the code worked out from the payment's status.
    QMap<QString, int> statusTransacao;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        QMutexLocker lock(&mutex);
        const QStringList partes = rest::segmentos(r, QStringLiteral("api"));
        // This route comes before the bearer check because it is how a client gets its first
        // token.
        if (r.metodo == "POST" && partes == QStringList{QStringLiteral("oauth"), QStringLiteral("token")})
            return token(r);
        const QByteArray autorizacao = r.cabecalho("Authorization");
        const QString portador = autorizacao.startsWith("Bearer ") ? QString::fromUtf8(autorizacao.mid(7)) : QString();
        // A token whose expiry equals the current time is already refused, which expirarTokens
        // relies on.
        if (!tokens.contains(portador) || tokens.value(portador) <= QDateTime::currentDateTimeUtc())
            return mensagem(QStringLiteral("Token inválido ou expirado"), 401);
        // The body is checked before the path, so a bad body answers 400 even where the path would
        // give 404.
        const std::optional<net::OrderedJson> corpo = rest::corpoJson(r);
        if (!corpo || !corpo->isObject())
            return mensagem(QStringLiteral("Corpo JSON esperado"), 400);
        // Three segments are enough, since the bare collection is where links are created. For
        // public/v1/products/abc/payments, produtos receives "abc" and "payments".
        if (partes.size() >= 3 && partes.at(0) == QLatin1String("public") && partes.at(1) == QLatin1String("v1") &&
            partes.at(2) == QLatin1String("products"))
            return produtos(r.metodo, partes.mid(3), *corpo);
        // The fourth segment is required because pedido reads resto.at(0) without checking the
        // size.
        if (partes.size() >= 4 && partes.at(0) == QLatin1String("public") && partes.at(1) == QLatin1String("v2") &&
            partes.at(2) == QLatin1String("orders"))
            return pedido(r, partes.mid(3));
        return mensagem(QStringLiteral("Recurso inexistente"), 404);
    }

    RespostaHttp token(const RequisicaoGravada& r)
    {
        const QByteArray basica = "Basic " + (cliente + QLatin1Char(':') + segredo).toUtf8().toBase64();
        // Until a client name is set, every token request is refused, even one whose header
        // matches the empty pair.
        if (cliente.isEmpty() || r.cabecalho("Authorization") != basica)
            return mensagem(QStringLiteral("Credenciais inválidas"), 401);
        const QString novo = QUuid::createUuid().toString(QUuid::Id128);
        // The lifetime is fixed at issue, so a later setValidadeToken affects new tokens only.
        // With 0 seconds the token is already expired at its first use.
        tokens.insert(novo, QDateTime::currentDateTimeUtc().addSecs(validadeToken));
        ++emitidos;
        net::OrderedJson corpo = net::OrderedJson::object();
        corpo.add(QStringLiteral("access_token"), texto(novo));
        corpo.add(QStringLiteral("token_type"), texto(QStringLiteral("Bearer")));
        corpo.add(QStringLiteral("expires_in"), net::OrderedJson::number(validadeToken));
        return rest::json(corpo, 201);
    }

    static net::OrderedJson jsonLink(const LinkCheckout& link)
    {
        net::OrderedJson corpo = net::OrderedJson::object();
        corpo.add(QStringLiteral("id"), texto(link.id));
        corpo.add(QStringLiteral("shortUrl"), texto(link.shortUrl));
        corpo.add(QStringLiteral("type"), texto(QStringLiteral("Asset")));
        corpo.add(QStringLiteral("name"), texto(link.nome));
        corpo.add(QStringLiteral("description"), texto(link.descricao));
        corpo.add(QStringLiteral("price"), net::OrderedJson::number(link.preco));
        corpo.add(QStringLiteral("weight"), net::OrderedJson::number(link.peso));
        corpo.add(QStringLiteral("expirationDate"), texto(iso(link.expiracao)));
        return corpo;
    }

    // Reads name, description, price and weight of a link's body; empty when one is missing.
    static QString lerLink(const net::OrderedJson& corpo, LinkCheckout& link)
    {
        // Only JSON strings count: the price "1990" is read as 1990, while the bare number 1990
        // yields an empty text, fails toLongLong and is refused.
        const auto campo = [&](const char* nome) {
            const net::OrderedJson* v = corpo.member(QString::fromLatin1(nome));
            return v && v->kind() == net::OrderedJson::Kind::String ? v->text() : QString();
        };
        bool precoOk = false;
        bool pesoOk = false;
        const qint64 preco = campo("price").toLongLong(&precoOk);
        const qint64 peso = campo("weight").toLongLong(&pesoOk);
        const net::OrderedJson* frete = corpo.member(QStringLiteral("shipping"));
        if (campo("Type") != QLatin1String("Asset") || campo("name").isEmpty() || !precoOk || preco <= 0 ||
            !pesoOk || !frete || !frete->isObject() || campo("SoftDescriptor").isEmpty())
            return QStringLiteral("Campos obrigatórios: Type, name, price, weight, shipping e SoftDescriptor");
        // A missing description is accepted and stored empty. A size of 512 passes and 513 is
        // refused, counted in UTF-16 units.
        if (campo("description").size() > 512)
            return QStringLiteral("A descrição passa de 512 caracteres");
        // The link is written only after all checks have passed. On PUT this is the stored link
        // itself, so a refused change leaves it as it was.
        link.nome = campo("name");
        link.descricao = campo("description");
        link.preco = preco;
        link.peso = peso;
        return {};
    }

    RespostaHttp produtos(const QByteArray& metodo, const QStringList& resto, const net::OrderedJson& corpo)
    {
        if (resto.isEmpty() && metodo == "POST") {
            LinkCheckout link;
            const QString erro = lerLink(corpo, link);
            if (!erro.isEmpty())
                return mensagem(erro, 400);
            link.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // The short address ends in the first eight hex digits of the id, the part before its
            // first hyphen.
            link.shortUrl = QStringLiteral("https://cielo.demo.invalid/") + link.id.left(8);
            link.expiracao = QDateTime::currentDateTimeUtc().addDays(15);
            // The link must be in the map before pagar runs, which reads its price there and
            // writes the order number back. The local copy misses that number, but jsonLink does
            // not send it.
            links.insert(link.id, link);
            if (autorizarLinks)
                pagar(link.id, QStringLiteral("Authorized"));
            return rest::json(jsonLink(link), 201);
        }
        if (resto.isEmpty() || !links.contains(resto.at(0)))
            return vazia(404);
        // The reference points into the map, so PUT edits the stored link. The contains() check
        // above keeps operator[] from adding an empty one.
        LinkCheckout& link = links[resto.at(0)];
        if (resto.size() == 1 && metodo == "GET")
            return rest::json(jsonLink(link));
        if (resto.size() == 1 && metodo == "PUT") {
            // The id, short address, expiration and order number stay as they were, and an order
            // already made keeps the price copied when it was paid.
            const QString erro = lerLink(corpo, link);
            return erro.isEmpty() ? rest::json(jsonLink(link)) : mensagem(erro, 400);
        }
        if (resto.size() == 1 && metodo == "DELETE") {
            // Only the link goes: its order stays in pedidos and can still be read, captured or
            // voided. The reference link is invalid from here on.
            links.remove(resto.at(0));
            return vazia(204);
        }
        if (resto.size() == 2 && resto.at(1) == QLatin1String("payments") && metodo == "GET") {
            // Nobody paid the link (yet): the service has nothing to say.
            if (link.orderNumber.isEmpty())
                return vazia(404);
            // value() returns a copy, which the const reference keeps alive until the end of this
            // block.
            const PedidoCheckout& p = pedidos.value(link.orderNumber);
            net::OrderedJson pagamento = net::OrderedJson::object();
            pagamento.add(QStringLiteral("$id"), texto(QStringLiteral("3")));
            pagamento.add(QStringLiteral("price"), texto(QString::number(p.preco)));
            pagamento.add(QStringLiteral("numberOfPayments"), texto(QStringLiteral("1")));
            pagamento.add(QStringLiteral("createdDate"), texto(iso(p.criado)));
            pagamento.add(QStringLiteral("status"), texto(p.status));
            net::OrderedJson ordem = net::OrderedJson::object();
            ordem.add(QStringLiteral("$id"), texto(QStringLiteral("2")));
            ordem.add(QStringLiteral("orderNumber"), texto(p.orderNumber));
            ordem.add(QStringLiteral("createdDate"), texto(iso(p.criado)));
            ordem.add(QStringLiteral("payment"), pagamento);
            net::OrderedJson resposta = net::OrderedJson::object();
            resposta.add(QStringLiteral("$id"), texto(QStringLiteral("1")));
            resposta.add(QStringLiteral("productId"), texto(link.id));
            resposta.add(QStringLiteral("createdDate"), texto(iso(p.criado)));
            // At most one order is listed, because the link holds only the number of its latest
            // payment.
            resposta.add(QStringLiteral("orders"), net::OrderedJson::array()).append(ordem);
            return rest::json(resposta);
        }
        return mensagem(QStringLiteral("Recurso inexistente"), 404);
    }

    // Refusals come in a fixed order: unknown order, unsupported action, bad amount. Only a
    // request that passes all three can change the payment.
    RespostaHttp pedido(const RequisicaoGravada& r, const QStringList& resto)
    {
        if (!pedidos.contains(resto.at(0)))
            return vazia(404);
        PedidoCheckout& p = pedidos[resto.at(0)];
        if (resto.size() == 1 && r.metodo == "GET") {
            net::OrderedJson item = net::OrderedJson::object();
            // For a deleted link value() gives a default one, so the name is empty; the price
            // comes from the order and is unaffected.
            item.add(QStringLiteral("name"), texto(links.value(p.idLink).nome));
            item.add(QStringLiteral("unitPrice"), net::OrderedJson::number(p.preco));
            item.add(QStringLiteral("quantity"), net::OrderedJson::number(1));
            net::OrderedJson carrinho = net::OrderedJson::object();
            carrinho.add(QStringLiteral("items"), net::OrderedJson::array()).append(item);
            net::OrderedJson pagamento = net::OrderedJson::object();
            pagamento.add(QStringLiteral("status"), texto(p.status));
            pagamento.add(QStringLiteral("createdDate"), texto(iso(p.criado)));
            if (p.finalizado.isValid())
                pagamento.add(QStringLiteral("finishedDate"), texto(iso(p.finalizado)));
            pagamento.add(QStringLiteral("authorizationCode"), texto(p.codigoAutorizacao));
            pagamento.add(QStringLiteral("brand"), texto(p.bandeira));
            net::OrderedJson corpo = net::OrderedJson::object();
            corpo.add(QStringLiteral("orderNumber"), texto(p.orderNumber));
            corpo.add(QStringLiteral("cart"), carrinho);
            corpo.add(QStringLiteral("payment"), pagamento);
            return rest::json(corpo);
        }
        const bool captura = resto.size() == 2 && resto.at(1) == QLatin1String("capture");
        const bool anulacao = resto.size() == 2 && resto.at(1) == QLatin1String("void");
        if (r.metodo != "PUT" || (!captura && !anulacao))
            return mensagem(QStringLiteral("Recurso inexistente"), 404);
        qint64 valor = p.preco;
        // Without an amount the whole price is used. For a price of 1000, amounts 1 to 1000 pass,
        // while 0, 1001 or text that is no whole number answer 400, even when a status is
        // scripted.
        if (r.temConsulta(QStringLiteral("amount"))) {
            bool ok = false;
            valor = r.valorConsulta(QStringLiteral("amount")).toLongLong(&ok);
            if (!ok || valor <= 0 || valor > p.preco)
                return mensagem(QStringLiteral("Valor inválido para a transação"), 400);
        }
        net::OrderedJson corpo = net::OrderedJson::object();
        int status = codigoDoStatus(p.status);
        // A scripted status is tested first, so neither branch below runs and the payment stays
        // unchanged.
        if (statusTransacao.contains(p.orderNumber)) {
            status = statusTransacao.value(p.orderNumber);
        } else if (captura && status == 7) {
            // Capturing 400 of an authorised 1000 makes the payment Paid and records 400. A second
            // capture finds code 2, skips this branch and records nothing more.
            status = 2;
            p.status = QStringLiteral("Paid");
            p.capturas.append(valor);
        } else if (anulacao && (status == 7 || status == 2)) {
            status = 5;
            p.status = QStringLiteral("Voided");
            p.anulacoes.append(valor);
        }
        // Success follows the final code, whether computed or scripted: true for 2 and 5, false
        // for the rest.
        corpo.add(QStringLiteral("success"), net::OrderedJson::boolean(status == 2 || status == 5));
        corpo.add(QStringLiteral("status"), net::OrderedJson::number(status));
        return rest::json(corpo);
    }

    // The link must exist, or operator[] below would add an empty one. Paying a link again creates
    // another order and points the link to it; the earlier order stays reachable by its own
    // number.
    QString pagar(const QString& idLink, const QString& status)
    {
        PedidoCheckout p;
        p.orderNumber = QUuid::createUuid().toString(QUuid::Id128);
        p.idLink = idLink;
        p.preco = links.value(idLink).preco;
        p.criado = QDateTime::currentDateTimeUtc();
        p.bandeira = QStringLiteral("Visa");
        pedidos.insert(p.orderNumber, p);
        links[idLink].orderNumber = p.orderNumber;
        // The order has to be stored first, because mover looks it up by number and fills in its
        // fields there.
        mover(p.orderNumber, status);
        return p.orderNumber;
    }

    void mover(const QString& orderNumber, const QString& status)
    {
        // An unknown number would create a blank order here, so callers make sure that it exists.
        PedidoCheckout& p = pedidos[orderNumber];
        p.status = status;
        const int codigo = codigoDoStatus(status);
        // Runs once per order: going from Authorized to Paid keeps the date and code of the
        // authorisation.
        if ((codigo == 7 || codigo == 2) && !p.finalizado.isValid()) {
            p.finalizado = QDateTime::currentDateTimeUtc();
            // The draw is from 0 to 999999 and is padded to six digits, so 42 becomes "000042".
            p.codigoAutorizacao = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10,
                                                           QLatin1Char('0'));
        }
    }
};

CheckoutStandin::CheckoutStandin() : m_estado(std::make_shared<Estado>())
{
    // The handler captures the shared state instead of this, so the state lives as long as the
    // handler does.
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Checkout"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

CheckoutStandin::~CheckoutStandin()
{
    m_http->parar();
}

quint16 CheckoutStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void CheckoutStandin::parar()
{
    m_http->parar();
}

quint16 CheckoutStandin::porta() const
{
    return m_http->porta();
}

QString CheckoutStandin::urlBase() const
{
    // This suffix must match the "api" prefix that tratar passes to segmentos.
    return m_http->urlBase() + QStringLiteral("/api");
}

ServidorHttpGravado& CheckoutStandin::http()
{
    return *m_http;
}

void CheckoutStandin::setCredenciais(const QString& cliente, const QString& segredo)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->cliente = cliente;
    m_estado->segredo = segredo;
}

void CheckoutStandin::semearDemo()
{
    // Both setters lock for themselves, so the mutex must not be held around these calls.
    setCredenciais(QStringLiteral("transdemo"), QStringLiteral("demo-checkout"));
    setAutorizarLinks(true);
}

void CheckoutStandin::setValidadeToken(int segundos)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->validadeToken = segundos;
}

void CheckoutStandin::expirarTokens()
{
    QMutexLocker lock(&m_estado->mutex);
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // The reference changes the stored expiries in place; tokens issued afterwards get the normal
    // lifetime.
    for (QDateTime& validade : m_estado->tokens)
        validade = agora;
}

void CheckoutStandin::setAutorizarLinks(bool autorizar)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->autorizarLinks = autorizar;
}

QString CheckoutStandin::pagarLink(const QString& idLink, const QString& status)
{
    QMutexLocker lock(&m_estado->mutex);
    // An unknown link returns an empty number and creates no order.
    if (!m_estado->links.contains(idLink))
        return {};
    return m_estado->pagar(idLink, status);
}

void CheckoutStandin::moverPagamento(const QString& orderNumber, const QString& status)
{
    QMutexLocker lock(&m_estado->mutex);
    if (m_estado->pedidos.contains(orderNumber))
        m_estado->mover(orderNumber, status);
}

void CheckoutStandin::setStatusTransacao(const QString& orderNumber, int status)
{
    QMutexLocker lock(&m_estado->mutex);
    // The order need not exist yet, and setting a status again replaces the earlier one.
    m_estado->statusTransacao.insert(orderNumber, status);
}

QMap<QString, LinkCheckout> CheckoutStandin::links() const
{
    QMutexLocker lock(&m_estado->mutex);
    // The caller gets a copy taken under the lock, which later requests do not change.
    return m_estado->links;
}

QMap<QString, PedidoCheckout> CheckoutStandin::pedidos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->pedidos;
}

int CheckoutStandin::tokensEmitidos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->emitidos;
}

} // namespace standin
