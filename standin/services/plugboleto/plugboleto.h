#pragma once

#include "standin/services/http/servidor_http.h"
#include "standin/services/plugboleto/plugboleto_demo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace standin {

// Each host serves both environments under its own base path: "<url>/producao/api/v1/..." and
// "<url>/sandbox/api/v1/...".
enum class AmbientePlugBoleto { Producao, Sandbox };

// One slip the API holds. Slips are kept per environment and beneficiary: a query in the other
// environment, or with another beneficiary's header, does not find it.
struct BoletoPlugBoleto
{
    QString idIntegracao;
    AmbientePlugBoleto ambiente = AmbientePlugBoleto::Sandbox;
    QString cnpjCedente; // from the request's cnpj-cedente header
    QString nossoNumero; // TituloNossoNumero
    QString situacao = QStringLiteral("EMITIDO");
    QString motivo;
    QString json; // the slip's object as received (decoded from Windows-1252)
    bool descartado = false;
};

// A print request: the slips it covers and how often its protocol was polled.
struct ProtocoloPlugBoleto
{
    QString protocolo;
    AmbientePlugBoleto ambiente = AmbientePlugBoleto::Sandbox;
    QStringList ids;
    int tipoImpressao = 0;
    int consultas = 0;          // GETs of the protocol so far
    int consultasAtePronto = 0; // GETs that answer "still processing" before the PDF
};

// The bank-slip web API stand-in: the main API host and the print host, each on a loopback port
// of its own and a thread of its own, every request recorded (principal(), impressao()) and every
// route scriptable there (status, body, delay, drop). Closing a host (parar) refuses connections.
//
// Every request must carry cnpj-sh and token-sh of a registered software house and a 14-digit
// cnpj-cedente, else it gets 403. Replies are JSON in UTF-8 with "_status" and "_dados":
// - POST boletos/lote (main): an array of slips; 400 when a slip lacks the beneficiary's account
//   number, bank code or agreement; otherwise each slip is created (_dados._sucesso) or, when the
//   beneficiary already has its nosso número in that environment, reported with the existing id
//   (_dados._falha[]._dados.idintegracao and _erro.erros).
// - GET boletos?IdIntegracao= (either spelling, main): _dados, an array with the slip's situacao
//   and motivo, empty when unknown.
// - POST boletos/impressao/lote (main): {"TipoImpressao", "Boletos": [ids]} gives a protocol; a
//   slip in "FALHA" gives an error reply that names the situation; an unknown id 400.
// - GET boletos/impressao/lote/<protocol> (print host): "still processing" JSON for the set number
//   of polls, then the PDF (application/pdf); an unknown protocol 404.
// - POST boletos/descarta/lote (main): an array of ids, each marked discarded (its nosso número
//   is free again).
class PlugBoletoStandin
{
public:
    PlugBoletoStandin();
    ~PlugBoletoStandin();
    PlugBoletoStandin(const PlugBoletoStandin&) = delete;
    PlugBoletoStandin& operator=(const PlugBoletoStandin&) = delete;

    // Port 0 picks a free one; raises platform::Error naming the host that cannot listen (the
    // other is then stopped too).
    void iniciar(quint16 portaPrincipal = 0, quint16 portaImpressao = 0);
    void parar();
    quint16 portaPrincipal() const;
    quint16 portaImpressao() const;
    // The base address of a host in an environment, as the settings name it.
    QString urlPrincipal(AmbientePlugBoleto ambiente) const;
    QString urlImpressao(AmbientePlugBoleto ambiente) const;
    ServidorHttpGravado& principal();
    ServidorHttpGravado& impressao();

    void adicionarSoftwareHouse(const QString& cnpj, const QString& token);
    // The demo's software house with the token of this run; no token: none (every call 403).
    void semearDemo(const QString& token);
    // How many polls of a new protocol answer "still processing" before its PDF.
    void setConsultasAteImpressao(int consultas);
    // The situation (and reason) a slip's queries answer from now on.
    void definirSituacao(const QString& idIntegracao, const QString& situacao, const QString& motivo = {});

    QList<BoletoPlugBoleto> boletos() const;
    std::optional<BoletoPlugBoleto> boleto(const QString& idIntegracao) const;
    QList<ProtocoloPlugBoleto> protocolos() const;

    // One line per request the service answered itself ("POST /sandbox/api/v1/boletos/lote 200"):
    // the demo's log. Headers and bodies are never written there.
    void setRegistro(std::function<void(const QString&)> registro);
    // Forgets slips, protocols, scripts and records; software houses stay.
    void limpar();

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_principal;
    std::unique_ptr<ServidorHttpGravado> m_impressao;
};

} // namespace standin
