#pragma once

#include "standin/services/http/servidor_http.h"

#include <QString>
#include <memory>

namespace standin {

// The port the demo would give the Ravex REST service.
inline constexpr quint16 kPortaRavexDemo = 8099;

// The Ravex REST service on loopback, for now its OAuth2 login only: POST /api/token with the
// form fields password, username and grant_type=password answers {"access_token","token_type",
// "expires_in"}; wrong credentials or another grant 400 {"error":"invalid_grant"}; a body that is
// not a form 415. Every other request is answered 404.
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

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
