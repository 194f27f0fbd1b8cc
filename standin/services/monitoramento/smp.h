#pragma once

#include "standin/services/http/servidor_http.h"

#include <QList>
#include <QString>
#include <memory>

namespace standin {

// The port of the demo's SMP address (the module's setting points there).
inline constexpr quint16 kPortaSmpDemo = 8098;

// An SMP the service keeps.
struct SmpRegistrada
{
    int numero = 0;
    int ano = 0;
    qint64 id = 0;
    QString status; // "Em análise", "Cancelada"
    bool cancelada = false;
    QString requisicao; // the InsereSMP envelope as received
};

// The SMP risk-management service (SOAP 1.1, document/literal wrapped, WCF data contracts) on
// loopback at /ApisulLog.Integracao.SMP.svc, with the operations InsereSMP, BuscaSMP and CancelaSMP.
//
// A request is checked as the service's deserializer would: "text/xml" content, the quoted
// SOAPAction "http://tempuri.org/ISMP/<operation>" naming the body's operation, the wrapper and
// `token` in the service namespace, the parameter and every element of the data contracts in
// their namespaces, known names only, in the contract's order, values in their XML Schema forms.
// Anything else is answered with a SOAP fault (HTTP 500). A token the service did not issue is
// refused with TransacaoOk false and a MensagensErro item.
class SmpStandin
{
public:
    SmpStandin();
    ~SmpStandin();
    SmpStandin(const SmpStandin&) = delete;
    SmpStandin& operator=(const SmpStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlServico() const; // http://127.0.0.1:<port>/ApisulLog.Integracao.SMP.svc
    ServidorHttpGravado& http();

    void adicionarToken(int token);
    // The number the next SMP gets (numbers then go up by one); by default 1.
    void setProximoNumero(int numero);
    // The code of the success message of InsereSMP (the shipment's monitoring status); by default 5.
    void setCodigoSucesso(int codigo);
    // The demo's token 4521.
    void semearDemo();

    QList<SmpRegistrada> smps() const;

    // A reply with a SOAP fault carrying `texto`, for scripts.
    static RespostaHttp falhaSoap(const QString& texto);

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
