#pragma once

#include "platform/core/error.h"
#include "platform/net/form_encoding.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;

namespace net {

using RawHeader = QPair<QByteArray, QByteArray>;

// A failed exchange. The message names the server and the path, never a header or a body, so it
// can be logged and shown: the login travels in a header.
class HttpError : public platform::Error
{
public:
    enum class Kind {
        Connection, // refused, unreachable, dropped, or any other transport failure
        Tls,        // the server's certificate was not accepted
        Timeout,    // the exchange did not end within the client's time-out
        Status,     // an error status (400 and above), or a redirect that was not followed
        TooLarge,   // the reply went past the client's limit
        File,       // a download that could not be written
    };

    HttpError(Kind kind, const QString& message, int status = 0)
        : platform::Error(message), m_kind(kind), m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // A Connection failure because the server refused it (nothing listens on the port): some
    // services' callers log that case under a code of its own.
    bool refused() const { return m_refused; }
    void setRefused(bool refused) { m_refused = refused; }

private:
    Kind m_kind;
    int m_status;
    bool m_refused = false;
};

struct HttpReply
{
    int status = 0;
    QByteArray reason;
    QList<RawHeader> headers;
    QByteArray body;

    // The first header of that name (compared without regard to case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The body as text, by the charset of its Content-Type (UTF-8 when none is declared).
    QString text() const;
};

// A blocking HTTP client for code that runs on the user-interface thread: each call waits in a
// local event loop, so the windows keep repainting and timers keep running while it waits (user
// input is held back until the reply, so no click starts a second request on top of it).
//
// - Every request has a deadline: the whole exchange (connection, request, reply) must end within
//   timeoutMs(), however the server trickles its bytes, or HttpError::Timeout is raised.
// - https is verified against the system's certificate authorities (plus any added with
//   addCaCertificates, or only those of setCaCertificates); a certificate that does not verify is
//   refused with its reason, never ignored. A client certificate (mutual TLS) is presented when set.
// - Redirects are followed only to the same scheme, host and port, so headers never travel on; a
//   redirect that is not followed raises HttpError::Status (it is no answer to the request).
// - No proxy. Cookies the server sets are kept for the client's life; a request that carries a
//   "Cookie" header of its own sends exactly that header.
// - Status 400 and above raise HttpError::Status unless setErrorOnStatus(false).
class HttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr qint64 kDefaultMaxReplyBytes = 64 * 1024 * 1024;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms);
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    bool errorOnStatus() const { return m_errorOnStatus; }
    void setErrorOnStatus(bool raise) { m_errorOnStatus = raise; }

    // Headers sent with every request, in this order; setting a name again replaces its value.
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
    void clearHeaders() { m_headers.clear(); }
    const QList<RawHeader>& headers() const { return m_headers; }

    // Authorities trusted besides the system's (a private authority of an installation, tests).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    // The only authorities trusted (a service whose chain the system does not carry); an empty
    // list goes back to the system's.
    void setCaCertificates(const QList<QSslCertificate>& certificates);
    // The certificate and key this client authenticates with on https; null ones present none.
    // The key stays in memory only.
    void setClientCertificate(const QSslCertificate& certificate, const QSslKey& key);

    // Any verb, each with a body when one is given (some services want "{}" even with GET or
    // DELETE); without a body and a content type nothing of the kind is sent.
    HttpReply send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                   const QByteArray& contentType = {});
    HttpReply get(const QUrl& url);
    HttpReply get(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    HttpReply post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    HttpReply put(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    HttpReply patch(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    HttpReply deleteResource(const QUrl& url, const QByteArray& body = {}, const QByteArray& contentType = {});
    // application/x-www-form-urlencoded, each name and value through formEncode.
    HttpReply postForm(const QUrl& url, const FormFields& fields);

    // Writes the body of a GET to `path` when the status is 200 and the body is within maxBytes;
    // written aside and renamed, so a failure leaves no partial file under that name.
    void download(const QUrl& url, const QString& path, qint64 maxBytes);

    // "scheme://host:port/path", without the query: how messages name a request.
    static QString describe(const QUrl& url);
    // The error an error status raises: "<request> respondeu HTTP <status> <reason>".
    static HttpError statusError(const QUrl& url, const HttpReply& reply);

private:
    HttpReply run(const QByteArray& verb, const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                  qint64 maxBytes);
    QNetworkRequest request(const QUrl& url, const QByteArray& contentType) const;

    QNetworkAccessManager* m_manager;
    QList<RawHeader> m_headers;
    QList<QSslCertificate> m_caCertificates;
    bool m_onlyOwnCas = false;
    QSslCertificate m_clientCertificate;
    QSslKey m_clientKey;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxReplyBytes = kDefaultMaxReplyBytes;
    bool m_errorOnStatus = true;
    bool m_busy = false;
};

} // namespace net
