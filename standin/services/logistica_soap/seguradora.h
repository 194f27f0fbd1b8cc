#pragma once

#include "standin/services/http/servidor_http.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace standin {

// The port of the demo's insurer address (the module's setting points there).
inline constexpr quint16 kPortaSeguradoraDemo = 8100;

// An endorsement the insurer keeps, by CT-e key; a cancellation's is kept apart.
struct AverbacaoRegistrada
{
    QString chave;
    bool cancelamento = false;
    QString protocolo;
    QDateTime quando;
};

// The insurer's endorsement service on loopback at /index.soap: the operation averbaCTe20 of
// "urn:ATMWebSvr" in SOAP 1.1 RPC/encoded. A request is checked as an RPC/encoded server does:
// "text/xml", the SOAPAction "urn:ATMWebSvr#averbaCTe20", the operation element in its namespace
// with the encoding style, and the unqualified accessors usuario, senha, codatm and xmlCTe, in
// that order, each typed xsd:string; anything else is a SOAP fault. The reply is one xsd:string
// holding the insurer's XML, in ISO-8859-1.
//
// The insurer reads the CT-e's key from the XML it receives (chCTe, else the infCte's Id). A CT-e
// is endorsed once: a second endorsement is refused with code "001" and the first protocol; a
// cancellation (an event of type 110111 or a cancellation document) is endorsed once for an
// endorsed CT-e and refused with "003" for one that is not. Wrong account data: code "100"; XML
// without a key: code "002". In test mode the acceptances come as TESTE.
class SeguradoraStandin
{
public:
    SeguradoraStandin();
    ~SeguradoraStandin();
    SeguradoraStandin(const SeguradoraStandin&) = delete;
    SeguradoraStandin& operator=(const SeguradoraStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlServico() const; // http://127.0.0.1:<port>/index.soap
    ServidorHttpGravado& http();

    void setConta(const QString& usuario, const QString& senha, const QString& codatm);
    void setModoTeste(bool teste);
    // The number of the next protocol (then one more each time); by default 1000001.
    void setProximoProtocolo(qint64 numero);
    // The demo's account (user "transdemo", code "ATM-DEMO").
    void semearDemo();

    QList<AverbacaoRegistrada> averbacoes() const;

    // A reply carrying `retorno` as the operation's result, for scripts.
    static RespostaHttp resposta(const QString& retorno);

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
