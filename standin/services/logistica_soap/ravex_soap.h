#pragma once

#include "standin/services/http/servidor_http.h"

#include <QList>
#include <QString>
#include <memory>

namespace standin {

// The port of the demo's layout-R address (the demo company's parameters point there).
inline constexpr quint16 kPortaRavexSoapDemo = 8101;

// A trip the service keeps, by its Identificador.
struct ViagemRavexSoap
{
    int id = 0;
    QString identificador;
    bool cancelada = false;
    QString anomalia;   // the cancellation's code
    QString requisicao; // the ImportarViagem envelope as received
};

// The Ravex trip-monitoring SOAP service "SiviraFullWebService" on loopback at
// /sivirafull/Service.asmx, with the operations ImportarViagem and CancelarViagem (document/literal,
// every element in the service's namespace), over SOAP 1.1 ("text/xml" and a SOAPAction naming the
// operation) or SOAP 1.2 ("application/soap+xml" with the action in its parameters).
//
// A request is checked as the service's deserializer would: the operation's parameters and the
// trip's fields by name, namespace and order, the required ones present, each value in its XML
// Schema form (int, short, unsignedByte, decimal, dateTime, boolean), nil only where allowed;
// anything else is a SOAP fault. Wrong Login or Senha: Id 0. A trip is accepted with the next Id;
// an Identificador already imported (and not cancelled) is accepted again with its Id, or refused
// with Id 0 when so set. CancelarViagem of an unknown or cancelled IdViagem: Id 0.
class RavexSoapStandin
{
public:
    RavexSoapStandin();
    ~RavexSoapStandin();
    RavexSoapStandin(const RavexSoapStandin&) = delete;
    RavexSoapStandin& operator=(const RavexSoapStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlServico() const; // http://127.0.0.1:<port>/sivirafull/Service.asmx
    ServidorHttpGravado& http();

    void setConta(const QString& login, const QString& senha);
    // The Id of the next trip accepted (then one more each time); by default 1001.
    void setProximoId(int id);
    // The message of an accepted trip; by default "Viagem importada com sucesso."
    void setMensagemAceite(const QString& mensagem);
    // Whether a trip imported again is refused (Id 0) instead of accepted with its first Id.
    void setRecusarReimportacao(bool recusar);
    // The demo's account (login "transdemo").
    void semearDemo();

    QList<ViagemRavexSoap> viagens() const;

    // A SOAP 1.1 reply of `operacao` with that Id and message, for scripts.
    static RespostaHttp resposta(const QString& operacao, int id, const QString& mensagem);

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
