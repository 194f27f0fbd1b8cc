#pragma once

#include "standin/services/http/certificado_tls.h"
#include "standin/services/http/servidor_http.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <QString>
#include <memory>

namespace standin {

// The port the demo's kit INI files name for the tax authority's stand-in.
inline constexpr quint16 kPortaSefazDemo = 8443;

// The tax authority's web services on loopback: HTTPS whose handshake requires the client's
// certificate (the company's, as the real services do; whether it chains to a trusted root is
// judged by the service, 280), each service at "/<authorizer>/<environment>/<name>"
// (atendimento_sefaz.h). Only a service started for tests takes a scenario in JSON
// (sefaz::Roteiro::cenario) posted to "/simulador/cenario": the demo's is never scripted by a client.
class ServidorSefaz
{
public:
    explicit ServidorSefaz(sefaz::SefazSimulada& sefaz);
    ~ServidorSefaz();
    ServidorSefaz(const ServidorSefaz&) = delete;
    ServidorSefaz& operator=(const ServidorSefaz&) = delete;

    // The server's certificate (before iniciar); without one a new test certificate for localhost
    // and 127.0.0.1 is made.
    void setCertificado(const CertificadoTls& certificado);
    const CertificadoTls& certificado() const { return m_certificado; }
    // Writes the server's certificate (PEM) for its clients to trust; raises platform::Error when
    // the file cannot be written.
    void gravarCertificado(const QString& arquivoPem) const;

    // Opens "/simulador/cenario" to the clients (before iniciar): for tests only.
    void setRoteiroPelaRede(bool aceitar) { m_roteiroPelaRede = aceitar; }

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const;

    sefaz::SefazSimulada& sefaz() { return m_sefaz; }
    // Every request as it reached the wire (envelopes, headers, the client's certificate).
    ServidorHttpGravado& http() { return *m_http; }

private:
    sefaz::SefazSimulada& m_sefaz;
    CertificadoTls m_certificado;
    std::unique_ptr<ServidorHttpGravado> m_http;
    bool m_roteiroPelaRede = false;
};

} // namespace standin
