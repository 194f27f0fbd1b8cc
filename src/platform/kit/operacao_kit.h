#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace net {
class HttpSession;
} // namespace net

namespace kit {

class CertificadoAberto;

// One operation of the kit's callers: a batch of documents, one send run, or one call of a
// component. While it lives the company's certificate is decrypted once and kept in memory for the
// expiry check, the signatures, the QR codes and the TLS connections of its calls, and the
// connection to the authority stays open across its requests. When it ends the key is freed and the
// connection closed. Operations nest: an inner one shares the outermost one's. An operation belongs
// to the thread that opened it.
class OperacaoKit
{
public:
    OperacaoKit();
    ~OperacaoKit();
    OperacaoKit(const OperacaoKit&) = delete;
    OperacaoKit& operator=(const OperacaoKit&) = delete;

    // The outermost operation open on this thread; null when none is.
    static OperacaoKit* atual();

    // The certificate of that file and password, decrypted at its first use in the operation (again
    // only when the file changed since). Raises as lerCertificado does; a failure is not kept.
    std::shared_ptr<const CertificadoAberto> certificado(const QString& caminho, const QString& senha);

    // The connection kept for `destino` (server, credentials, trust, limits): the previous request's
    // when it went to the same, else null.
    net::HttpSession* conexao(const QByteArray& destino);
    // Keeps `conexao` for the operation's next requests to `destino`, closing the one kept before.
    net::HttpSession& manterConexao(const QByteArray& destino, std::unique_ptr<net::HttpSession> conexao);
    // After a failed exchange the connection is not trusted again: the next request opens another.
    void descartarConexao();

private:
    struct Estado;
    std::unique_ptr<Estado> m_estado; // null in a nested operation
};

// The certificate kept by the operation open on this thread, else one opened for this use alone.
std::shared_ptr<const CertificadoAberto> certificadoEmUso(const QString& caminho, const QString& senha);

} // namespace kit
