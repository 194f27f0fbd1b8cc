#pragma once

#include "platform/core/error.h"
#include "platform/kit/certificado.h"
#include "platform/kit/servicos_sefaz.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// The client of the tax authority's web services: SOAP 1.2 over HTTPS, the company's certificate
// authenticating the connection, the server's certificate verified against the installation's
// trusted authorities, one deadline per request, and replies read within the services' limits.
namespace kit {

// One request as it goes on the wire.
struct PedidoSefaz
{
    QUrl url;
    QByteArray corpo;
    QByteArray tipoConteudo;
    CredenciaisTls credenciais;
    // The authorities the server's certificate must chain to; empty: the system's.
    QList<QSslCertificate> autoridades;
    int tempoLimiteMs = 30000;
    qint64 limiteResposta = 1024 * 1024;
};

struct RespostaSefaz
{
    int status = 0;
    QByteArray corpo;
    // The reply's Content-Type: its charset says how the body is read.
    QByteArray tipoConteudo;
};

// How requests reach the authority. The installation's is HTTPS; tests of the managers put an
// in-process double of the network in its place. A transport failure raises net::HttpError; an
// error status is returned (its body may hold a SOAP fault).
class TransporteSefaz
{
public:
    virtual ~TransporteSefaz() = default;
    virtual RespostaSefaz postar(const PedidoSefaz& pedido) = 0;
};

// The transport in use: the one a TransporteEmUso installed, else HTTPS.
TransporteSefaz& transporteSefaz();
// The installation's: HTTPS.
TransporteSefaz& transporteHttps();

class TransporteEmUso
{
public:
    explicit TransporteEmUso(TransporteSefaz& transporte);
    ~TransporteEmUso();
    TransporteEmUso(const TransporteEmUso&) = delete;
    TransporteEmUso& operator=(const TransporteEmUso&) = delete;

private:
    TransporteSefaz* m_anterior;
};

// A call that got no readable answer. The components return it as their EXCEPTION text:
// "EXCEPTION|ErroComunicacao|<message>" (or ErroCertificado when the server's certificate was
// refused).
class FalhaSefaz : public platform::Error
{
public:
    FalhaSefaz(const QString& mensagem, bool certificado = false)
        : platform::Error(mensagem), m_certificado(certificado)
    {
    }
    bool certificado() const { return m_certificado; }
    QString textoExcecao() const;

private:
    bool m_certificado;
};

// How the kit reaches the authority, from its INI file ([Sefaz] TempoLimite in seconds,
// AutoridadesCertificadoras: a PEM file of the authorities the servers' certificates chain to).
struct ConexaoSefaz
{
    int tempoLimiteMs = 30000;
    QList<QSslCertificate> autoridades;
};

// Nesting and size the replies of these services never exceed; a reply beyond them is refused
// before it is parsed into anything.
inline constexpr int kProfundidadeMaximaResposta = 40;
inline constexpr qint64 kLimiteResposta = 1024 * 1024;

// Sends the message (a document without XML declaration) to the service at `url` with the
// header's cUF, and returns the reply document. Raises FalhaSefaz for a failure of the transport,
// an error status, a SOAP fault or a reply that cannot be read.
QString chamarSefaz(const ServicoSefaz& servico, const QUrl& url, int cUF, const QString& mensagem,
                    const CredenciaisTls& credenciais, const ConexaoSefaz& conexao);

} // namespace kit
