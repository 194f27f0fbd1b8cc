#pragma once

#include "platform/net/http_client.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <memory>

namespace net {

// One kept-alive HTTPS connection to one server, run on the calling thread: for exchanges where the
// crossing to HttpClient's network thread and back would cost more than the request itself (a batch
// of SOAP calls to one service). Its requests reuse the connection while the server keeps it open
// and open a new one, with a new handshake, when the server closed it. The connection closes with
// the session.
//
// It keeps HttpClient's guarantees: one deadline for the whole exchange, replies read only within
// their limit, the server's certificate verified (against the given authorities only, or the
// system's), TLS 1.2 at least, the client certificate and key given from memory (nothing written),
// no proxy, redirects not followed, and the same HttpError kinds and Portuguese messages. On the
// application's thread a long wait still lets the windows repaint (user input held back). An error
// status is returned, not raised.
class HttpSession
{
public:
    struct Settings
    {
        int timeoutMs = HttpClient::kDefaultTimeoutMs;
        qint64 maxReplyBytes = HttpClient::kDefaultMaxReplyBytes;
        // The only authorities trusted; empty: the system's.
        QList<QSslCertificate> caCertificates;
        QSslCertificate clientCertificate;
        QSslKey clientKey;
    };

    explicit HttpSession(const Settings& settings);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpReply post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);

    // Connections this session opened so far (each with its own TLS handshake).
    int connectionsOpened() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace net
