#pragma once

#include "standin/services/http/servidor_http.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace standin {

// One coupon the SAT installation keeps, by the coupon id its TX2 names (IdIntegracao).
struct CupomSat
{
    QString idIntegracao;
    QString chave;  // 44 digits, model 59
    QString status; // "06000" issued, "07000" cancelled
    QString numero;
    QString dataEmissao; // "yyyy-MM-dd"
    QString horaEmissao; // "HH:mm:ss"
    QString tx2;         // as received
};

// The SAT installation of a point of sale: the /ManagerAPIWeb/nfce/ paths the CF-e client calls
// (envia, consultaoffline, cancela, imprime) and the PDFs its print replies link to. Replies are
// text with "|" between fields; errors are "EXCEPTION|kind|message". Requests must carry the login
// cookie of the account given (values percent-decoded). Listens on 127.0.0.1, records every request.
class SatStandin
{
public:
    SatStandin();
    ~SatStandin();
    SatStandin(const SatStandin&) = delete;
    SatStandin& operator=(const SatStandin&) = delete;

    quint16 iniciar(quint16 porta = 0);
    void parar();
    quint16 porta() const;
    ServidorHttpGravado& http();

    // The login the cookie must carry (CNPJ digits, group, user, password).
    void definirConta(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha);
    // The next send answers this status and description instead of issuing the coupon.
    void recusarProximoEnvio(const QString& status, const QString& descricao);
    // The next cancellation answers this status and description.
    void recusarProximoCancelamento(const QString& status, const QString& descricao);

    void adicionarCupom(const CupomSat& cupom);
    std::optional<CupomSat> cupom(const QString& idIntegracao) const;
    void limpar();

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
