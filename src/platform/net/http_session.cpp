#include "platform/net/http_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

namespace net {
namespace {

// How often a long exchange on the application's thread lets the windows repaint.
constexpr int kRepaintIntervalMs = 50;

void initCurlOnce()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ok)
        throw platform::Error(QStringLiteral("Não foi possível iniciar a biblioteca de comunicação (libcurl)."));
}

// The verifier's reason, in the user's words where it is a common one; OpenSSL's text follows.
QString certificateReason(long verifyResult, const QString& technical)
{
    QString reason;
    switch (verifyResult) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        reason = QStringLiteral("não foi emitido por uma autoridade certificadora confiável");
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        reason = QStringLiteral("o certificado está vencido");
        break;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        reason = QStringLiteral("o certificado ainda não é válido");
        break;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        reason = QStringLiteral("o certificado não é deste servidor");
        break;
    default:
        return technical;
    }
    return reason + QStringLiteral(" — ") + technical;
}

} // namespace

struct HttpSession::Impl
{
    Settings settings;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* requestHeaders = nullptr;
    QByteArray requestHeadersType;
    char errorText[CURL_ERROR_SIZE] = {};
    int connections = 0;
    bool busy = false;

    // Per exchange.
    HttpReply reply;
    qint64 limit = 0;
    bool tooLarge = false;

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const qsizetype bytes = qsizetype(size * count);
        if (impl->reply.body.size() + bytes > impl->limit) {
            impl->tooLarge = true;
            return 0; // curl ends the exchange with a write error
        }
        impl->reply.body.append(data, bytes);
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new status line (after an interim 100) starts the reply over.
            impl->reply.headers.clear();
            const QList<QByteArray> parts = line.split(' ');
            impl->reply.status = parts.value(1).toInt();
            const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
            impl->reply.reason = reasonAt > 0 ? line.mid(reasonAt + 1) : QByteArray();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            impl->reply.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return size * count;
    }

    void setBlob(CURLoption option, const QByteArray& data)
    {
        curl_blob blob{const_cast<char*>(data.constData()), size_t(data.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, option, &blob);
    }

    void configure()
    {
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
        // HTTP/1.1 as HttpClient speaks it: the services answer SOAP over it, and one kept
        // connection is all a batch needs.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(settings.timeoutMs));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        if (!settings.caCertificates.isEmpty()) {
            QByteArray pem;
            for (const QSslCertificate& certificate : settings.caCertificates)
                pem += certificate.toPem();
            setBlob(CURLOPT_CAINFO_BLOB, pem);
            // Only these: the system's folder of authorities is not searched as well.
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        if (!settings.clientCertificate.isNull() && !settings.clientKey.isNull()) {
            setBlob(CURLOPT_SSLCERT_BLOB, settings.clientCertificate.toPem());
            curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
            // curl keeps its own copy; ours is wiped at once.
            QByteArray key = settings.clientKey.toPem();
            setBlob(CURLOPT_SSLKEY_BLOB, key);
            key.fill('\0');
            curl_easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM");
        }
    }

    // Runs the transfer to its end; the application's windows repaint while it lasts.
    CURLcode perform()
    {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            return CURLE_FAILED_INIT;
        const bool repaint = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (!running) {
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                        result = message->data.result;
                break;
            }
            // The deadline is curl's (CURLOPT_TIMEOUT_MS): the wait only bounds how long the windows go
            // without repainting.
            curl_multi_poll(multi, nullptr, 0, kRepaintIntervalMs, nullptr);
            if (repaint && sinceRepaint.elapsed() >= kRepaintIntervalMs) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                sinceRepaint.restart();
            }
        }
        curl_multi_remove_handle(multi, easy);
        return result;
    }

    [[noreturn]] void raise(CURLcode result, const QUrl& url) const
    {
        const QString where = HttpClient::describe(url);
        const QString technical = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        switch (result) {
        case CURLE_OPERATION_TIMEDOUT: {
            const int ms = settings.timeoutMs;
            throw HttpError(HttpError::Kind::Timeout,
                            QStringLiteral("Tempo esgotado aguardando a resposta de %1 (%2 s).")
                                .arg(where, QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                .toString(ms / 1000.0, 'f', ms % 1000 ? 1 : 0)));
        }
        case CURLE_WRITE_ERROR:
            if (tooLarge)
                throw HttpError(HttpError::Kind::TooLarge,
                                QStringLiteral("A resposta de %1 excede o limite de %2 bytes.").arg(where).arg(limit));
            break;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verifyResult = X509_V_OK;
            curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
            throw HttpError(HttpError::Kind::Tls, QStringLiteral("O certificado do servidor %1 não foi aceito: %2")
                                                      .arg(where, certificateReason(verifyResult, technical)));
        }
        case CURLE_SSL_CONNECT_ERROR:
            throw HttpError(HttpError::Kind::Tls,
                            QStringLiteral("O certificado do servidor %1 não foi aceito: a conexão segura não se "
                                           "estabeleceu — %2")
                                .arg(where, technical));
        default:
            break;
        }
        QString cause;
        switch (result) {
        case CURLE_COULDNT_CONNECT:
            cause = QStringLiteral("conexão recusada (o serviço não está no ar nesse endereço)");
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            cause = QStringLiteral("servidor não encontrado");
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            cause = QStringLiteral("o servidor encerrou a conexão sem responder");
            break;
        case CURLE_PARTIAL_FILE:
            cause = QStringLiteral("resposta incompleta (%1 bytes recebidos)").arg(reply.body.size());
            break;
        default:
            break;
        }
        HttpError error(HttpError::Kind::Connection,
                        QStringLiteral("Falha de comunicação com %1: %2")
                            .arg(where, cause.isEmpty() ? technical : cause + QStringLiteral(" — ") + technical));
        error.setRefused(result == CURLE_COULDNT_CONNECT);
        throw error;
    }
};

HttpSession::HttpSession(const Settings& settings) : m(std::make_unique<Impl>())
{
    initCurlOnce();
    m->settings = settings;
    if (m->settings.timeoutMs <= 0)
        m->settings.timeoutMs = HttpClient::kDefaultTimeoutMs;
    m->easy = curl_easy_init();
    m->multi = curl_multi_init();
    if (!m->easy || !m->multi)
        throw platform::Error(QStringLiteral("Não foi possível iniciar a biblioteca de comunicação (libcurl)."));
    // One server per session: more than one connection would only be another handshake.
    curl_multi_setopt(m->multi, CURLMOPT_MAXCONNECTS, 1L);
    m->configure();
}

HttpSession::~HttpSession()
{
    if (m->multi)
        curl_multi_cleanup(m->multi);
    if (m->easy)
        curl_easy_cleanup(m->easy);
    curl_slist_free_all(m->requestHeaders);
}

int HttpSession::connectionsOpened() const
{
    return m->connections;
}

HttpReply HttpSession::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    if (m->busy)
        throw platform::Error(QStringLiteral("Já existe uma requisição em andamento para %1.").arg(HttpClient::describe(url)));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw HttpError(HttpError::Kind::Connection,
                        QStringLiteral("Endereço inválido para a requisição: \"%1\".").arg(HttpClient::describe(url)));
    m->busy = true;
    struct Idle
    {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{m->busy};

    if (!m->requestHeaders || m->requestHeadersType != contentType) {
        curl_slist_free_all(m->requestHeaders);
        m->requestHeaders = curl_slist_append(nullptr, ("Content-Type: " + contentType).constData());
        // No "Expect: 100-continue": it would hold a larger body back for a round trip.
        m->requestHeaders = curl_slist_append(m->requestHeaders, "Expect:");
        m->requestHeadersType = contentType;
    }
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(m->easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(m->easy, CURLOPT_HTTPHEADER, m->requestHeaders);
    curl_easy_setopt(m->easy, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(m->easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    m->reply = HttpReply();
    m->limit = m->settings.maxReplyBytes;
    m->tooLarge = false;
    m->errorText[0] = '\0';

    const CURLcode result = m->perform();
    long opened = 0;
    curl_easy_getinfo(m->easy, CURLINFO_NUM_CONNECTS, &opened);
    m->connections += int(opened);
    if (result != CURLE_OK)
        m->raise(result, url);

    HttpReply reply = std::move(m->reply);
    m->reply = HttpReply();
    // A redirect answers nothing: read as an empty success it would pass for "nothing found".
    if (reply.status >= 300 && reply.status < 400) {
        const QByteArray location = reply.header("Location");
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("%1 respondeu HTTP %2 (redirecionamento para %3, que não é seguido).")
                            .arg(HttpClient::describe(url))
                            .arg(reply.status)
                            .arg(location.isEmpty() ? QStringLiteral("endereço não informado")
                                                    : HttpClient::describe(url.resolved(QUrl::fromEncoded(location)))),
                        reply.status);
    }
    return reply;
}

} // namespace net
