#include "platform/net/http_client.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

namespace net {
namespace {

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct BusyGuard
{
    bool& busy;
    explicit BusyGuard(bool& flag) : busy(flag) { busy = true; }
    ~BusyGuard() { busy = false; }
};

} // namespace

QByteArray HttpReply::header(const QByteArray& name) const
{
    for (const RawHeader& h : headers)
        if (sameName(h.first, name))
            return h.second;
    return {};
}

QString HttpReply::text() const
{
    const QByteArray type = header("Content-Type");
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset.replace('"', QByteArray());
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

HttpClient::HttpClient(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::setTimeoutMs(int ms)
{
    m_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs;
}

void HttpClient::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (RawHeader& h : m_headers) {
        if (sameName(h.first, name)) {
            h.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

void HttpClient::removeHeader(const QByteArray& name)
{
    m_headers.removeIf([&](const RawHeader& h) { return sameName(h.first, name); });
}

void HttpClient::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_caCertificates += certificates;
    // Open connections keep the trust they were made with.
    m_manager->clearConnectionCache();
}

void HttpClient::setCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_caCertificates = certificates;
    m_onlyOwnCas = !certificates.isEmpty();
    m_manager->clearConnectionCache();
}

void HttpClient::setClientCertificate(const QSslCertificate& certificate, const QSslKey& key)
{
    m_clientCertificate = certificate;
    m_clientKey = key;
    m_manager->clearConnectionCache();
}

QString HttpClient::describe(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

HttpError HttpClient::statusError(const QUrl& url, const HttpReply& reply)
{
    return HttpError(HttpError::Kind::Status,
                     QStringLiteral("%1 respondeu HTTP %2 %3")
                         .arg(describe(url))
                         .arg(reply.status)
                         .arg(QString::fromLatin1(reply.reason))
                         .trimmed(),
                     reply.status);
}

QNetworkRequest HttpClient::request(const QUrl& url, const QByteArray& contentType) const
{
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    bool ownCookie = false;
    for (const RawHeader& h : m_headers) {
        req.setRawHeader(h.first, h.second);
        ownCookie = ownCookie || sameName(h.first, "Cookie");
    }
    // The jar would replace a Cookie header of the caller's by its own cookies.
    if (ownCookie)
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (!contentType.isEmpty())
        req.setRawHeader("Content-Type", contentType);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        if (m_onlyOwnCas)
            tls.setCaCertificates(m_caCertificates);
        else if (!m_caCertificates.isEmpty())
            tls.addCaCertificates(m_caCertificates);
        if (!m_clientCertificate.isNull() && !m_clientKey.isNull()) {
            tls.setLocalCertificate(m_clientCertificate);
            tls.setPrivateKey(m_clientKey);
        }
        req.setSslConfiguration(tls);
    }
    return req;
}

namespace {

// A server that asks for the client's certificate ends the handshake with an alert when none
// came: certificate_required (TLS 1.3) or, before it, handshake_failure. Qt passes on only the TLS
// library's text of it.
bool exigiuCertificado(const QNetworkReply& reply, bool certificadoApresentado)
{
    const QString texto = reply.errorString();
    return texto.contains(QLatin1String("alert certificate required"), Qt::CaseInsensitive) ||
           (!certificadoApresentado && texto.contains(QLatin1String("alert handshake failure"), Qt::CaseInsensitive));
}

// What went wrong on the wire, in the user's words; Qt's own text follows for the technician.
QString causaDeTransporte(const QNetworkReply& reply, bool certificadoApresentado)
{
    if (exigiuCertificado(reply, certificadoApresentado))
        return (certificadoApresentado ? QStringLiteral("o servidor recusou o certificado digital do cliente")
                                       : QStringLiteral("o serviço exige o certificado digital do cliente, e nenhum foi "
                                                        "apresentado (verifique o certificado configurado)")) +
               QStringLiteral(" — ") + reply.errorString();
    QString causa;
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        causa = QStringLiteral("conexão recusada (o serviço não está no ar nesse endereço)");
        break;
    case QNetworkReply::RemoteHostClosedError:
        causa = QStringLiteral("o servidor encerrou a conexão sem responder");
        break;
    case QNetworkReply::HostNotFoundError:
        causa = QStringLiteral("servidor não encontrado");
        break;
    case QNetworkReply::TimeoutError:
        causa = QStringLiteral("o servidor não atendeu a conexão a tempo");
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        causa = QStringLiteral("a rede não está disponível");
        break;
    default:
        return reply.errorString();
    }
    return causa + QStringLiteral(" — ") + reply.errorString();
}

} // namespace

HttpReply HttpClient::run(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                          const QByteArray& contentType, qint64 maxBytes)
{
    if (m_busy)
        throw platform::Error(QStringLiteral("Já existe uma requisição em andamento para %1.").arg(describe(url)));
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(HttpError::Kind::Connection,
                        QStringLiteral("Endereço inválido para a requisição: \"%1\".").arg(describe(url)));
    BusyGuard busy(m_busy);

    const QNetworkRequest req = request(url, contentType);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        verb == "GET" && body.isEmpty() ? m_manager->get(req) : m_manager->sendCustomRequest(req, verb, body),
        [](QNetworkReply* r) { r->deleteLater(); });

    QEventLoop loop;
    // One deadline for the whole exchange: progress does not extend it, so a server that trickles
    // a byte now and then cannot hold the window.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(m_timeoutMs);
    bool timedOut = false;
    bool tooLarge = false;
    QList<QSslError> tlsErrors;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // Collected to say why; never ignored, so the handshake fails.
    connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) { tlsErrors = errors; });
    deadline.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QString where = describe(url);
    if (timedOut)
        throw HttpError(HttpError::Kind::Timeout,
                        QStringLiteral("Tempo esgotado aguardando a resposta de %1 (%2 s).")
                            .arg(where, QLocale(QLocale::Portuguese, QLocale::Brazil)
                                            .toString(m_timeoutMs / 1000.0, 'f', m_timeoutMs % 1000 ? 1 : 0)));
    if (tooLarge)
        throw HttpError(HttpError::Kind::TooLarge,
                        QStringLiteral("A resposta de %1 excede o limite de %2 bytes.").arg(where).arg(maxBytes));

    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.headers = reply->rawHeaderPairs();
    result.body = reply->readAll();

    if (!tlsErrors.isEmpty() || reply->error() == QNetworkReply::SslHandshakeFailedError) {
        const QString why = tlsErrors.isEmpty() ? reply->errorString() : tlsErrors.first().errorString();
        throw HttpError(HttpError::Kind::Tls,
                        QStringLiteral("O certificado do servidor %1 não foi aceito: %2").arg(where, why));
    }
    if (result.status == 0) {
        HttpError error(HttpError::Kind::Connection,
                        QStringLiteral("Falha de comunicação com %1: %2")
                            .arg(where, causaDeTransporte(*reply, !m_clientCertificate.isNull() && !m_clientKey.isNull())));
        error.setRefused(reply->error() == QNetworkReply::ConnectionRefusedError);
        throw error;
    }
    // A connection closed in the middle of the body ends the reply without an error of its own. After
    // a redirect that was followed the headers of both replies may stand joined: the last length is
    // the body's.
    const QByteArray length = result.header("Content-Length").split(',').last().trimmed();
    if (!length.isEmpty() && result.header("Content-Encoding").isEmpty() && length.toLongLong() != result.body.size())
        throw HttpError(HttpError::Kind::Connection,
                        QStringLiteral("Falha de comunicação com %1: resposta incompleta (%2 de %3 bytes).")
                            .arg(where)
                            .arg(result.body.size())
                            .arg(QString::fromLatin1(length)));
    // A redirect the policy did not follow (another host, port or scheme) answers nothing: read as
    // an empty success it would pass for "nothing found".
    if (result.status >= 300 && result.status < 400) {
        const QUrl target = url.resolved(QUrl::fromEncoded(result.header("Location")));
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("%1 respondeu HTTP %2 (redirecionamento para %3, que não é seguido).")
                            .arg(where)
                            .arg(result.status)
                            .arg(result.header("Location").isEmpty() ? QStringLiteral("endereço não informado")
                                                                       : describe(target)),
                        result.status);
    }
    if (result.status >= 400 && m_errorOnStatus)
        throw statusError(url, result);
    return result;
}

HttpReply HttpClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                           const QByteArray& contentType)
{
    return run(verb.toUpper(), url, body, contentType, m_maxReplyBytes);
}

HttpReply HttpClient::get(const QUrl& url)
{
    return send("GET", url);
}

HttpReply HttpClient::get(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    return send("GET", url, body, contentType);
}

HttpReply HttpClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    return send("POST", url, body, contentType);
}

HttpReply HttpClient::put(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    return send("PUT", url, body, contentType);
}

HttpReply HttpClient::patch(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    return send("PATCH", url, body, contentType);
}

HttpReply HttpClient::deleteResource(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    return send("DELETE", url, body, contentType);
}

HttpReply HttpClient::postForm(const QUrl& url, const FormFields& fields)
{
    return post(url, formBody(fields), "application/x-www-form-urlencoded");
}

void HttpClient::download(const QUrl& url, const QString& path, qint64 maxBytes)
{
    const bool raise = m_errorOnStatus;
    m_errorOnStatus = true;
    HttpReply reply;
    try {
        reply = run("GET", url, {}, {}, maxBytes);
    } catch (...) {
        m_errorOnStatus = raise;
        throw;
    }
    m_errorOnStatus = raise;
    if (reply.status != 200)
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("%1 respondeu HTTP %2 ao baixar o arquivo.").arg(describe(url)).arg(reply.status),
                        reply.status);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.body) != reply.body.size() || !file.commit())
        throw HttpError(HttpError::Kind::File, QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
}

} // namespace net
