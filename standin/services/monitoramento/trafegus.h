#pragma once

#include "standin/services/http/servidor_http.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

namespace standin {

// The port the demo's register names for Trafegus.
inline constexpr quint16 kPortaTrafegusDemo = 8097;

// A trip as the service keeps it: the document received, and 1 scheduled, 2 active, 3 cancelled.
struct ViagemTrafegus
{
    QString codigo;
    QString documento; // the request body as received
    int status = 1;
};

// The Trafegus trip-monitoring service on loopback, under /api/:
//   GET  veiculo/<placa>, motorista/<cpf>, ajudante/<cpf>, transportador/<documento>
//        -> {"codigo": ...} when known, {} when not (200 either way)
//   POST veiculo, motorista, ajudante, transportador  {"<kind>":[{...}]}
//        -> {"codigo_veiculo"|"codigo_motorista"|"codigo_embarcador"|"codigo_transportador": ...}
//           or 200 {"error":[...]} when a required field is missing
//   POST viagem {"viagem":[{...}]} -> {"cod_viagem": ...}, or 200 {"mensagem":[...]} when the
//        trip names a vehicle, driver or carrier it does not know, or has no external code
//   PUT  viagem/<cod_viagem>/status {"status_viagem":{"id_novo_status":1|2}} -> 201 (1 activates,
//        2 cancels); 404 for an unknown trip
// Every call needs Basic authentication of the account and the header X-App-Trafegus with the
// application code (401 otherwise), a JSON content type and a JSON body ("{}" on GET; 400
// otherwise).
class TrafegusStandin
{
public:
    TrafegusStandin();
    ~TrafegusStandin();
    TrafegusStandin(const TrafegusStandin&) = delete;
    TrafegusStandin& operator=(const TrafegusStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    QString urlBase() const; // with the /api/ the register's URL carries
    ServidorHttpGravado& http();

    void setConta(const QString& usuario, const QString& senha, const QByteArray& aplicacao);
    // The demo's account (transdemo, application 101).
    void semearDemo();

    // What the service knows, by plate, CPF or document; codes are handed out from 1001 on.
    void adicionarVeiculo(const QString& placa, const QString& codigo);
    void adicionarMotorista(const QString& cpf, const QString& codigo);
    QMap<QString, QString> veiculos() const;
    QMap<QString, QString> motoristas() const;
    QMap<QString, QString> ajudantes() const;
    QMap<QString, QString> transportadores() const;
    QMap<QString, ViagemTrafegus> viagens() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
