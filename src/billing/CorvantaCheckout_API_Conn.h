#pragma once

#include "billing/api_integracao.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace frame {
class ConexaoPropria;
}

namespace billing {

enum class TAutenticacao { BASIC, OAUTH2 };

// The transport of the card-checkout client: a REST API of the integration register found by its
// id, called with basic authentication or the API's bearer token, every call recorded in the
// integration log on a connection of its own (FDConnection). One instance serves one operation of
// the client and is destroyed at its end.
class TCorvantaCheckoutConn : public QObject
{
public:
    // Opens the own connection; "Não foi possível conectar ao banco de dados." without a shared
    // connection to copy.
    explicit TCorvantaCheckoutConn(QObject* owner = nullptr);
    ~TCorvantaCheckoutConn() override;

    // The API's row (MERVA_MAT.INTEGRACAO_API by id, the id read as an integer).
    struct DadosApi
    {
        bool encontrada = false;
        QString nome;
        QString url; // without trailing "/"
        QString usuario;
        QString senha;
        QString token;
        QDateTime validadeToken; // invalid when none is stored
    };
    DadosApi TDadosAPI(const QString& AIdAPI);

    // A resource of that name (compared in upper case) of the API with that id, which has a URL.
    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    // That resource's path (stored_procedure); ANomeRecurso itself when it has none.
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);

    // Sends AJson (content type JSON, on every verb: I POST, U PUT, G GET, D DELETE, any other
    // letter PATCH) to the API's URL + "/" + AServico, followed by "/" + AParametro when given.
    // "OK" when the call succeeded, else the error object of the failure's text ("Erro ao
    // executar " and, for a status above 299, "(HTTP <status>) " with the reply's body or that it
    // gave no reason; for a reply that is not JSON, that it could not be read; for a transport
    // failure, its reason), with the status as its code only when the service answered one above
    // 299. AJsonRetorno receives the reply; AStatusCode its status (0 without a reply). A
    // verifying call (AVerificaVigencia) answered 404 without a body once the authorisation is no
    // longer valid (not ADataVigente) succeeds with a substitute reply of an EXPIRED payment. The
    // call is logged under the resource ARecurso of the API (none: not logged), AMetodoLog's letter
    // naming its operation, Aid_integracao its key. Raises nothing.
    QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                        const QString& ARecurso, const QString& Aid_integracao, const net::OrderedJson& AJson,
                        const QString& AParametro, int& AStatusCode, QString& AJsonRetorno,
                        const QString& AMetodoLog, TAutenticacao AAutenticacao, bool AVerificaVigencia,
                        bool ADataVigente);

    // The token the bearer calls of this instance carry from now on (a token just obtained, while
    // its write to the register may still wait for the shared connection).
    void usarToken(const QString& token) { m_token = token; }

    // The log row of a failed call whose reply is never logged (the token's, whose reply is the
    // token): the cause in its place. Raises nothing.
    void registrarFalha(const QString& AIdAPI, const QString& ARecurso, const QString& AMetodoLog, int status,
                        const QString& causa)
    {
        registrar(AIdAPI, ARecurso, AMetodoLog, QString(), status, QString(), causa);
    }

    frame::ConexaoPropria& FDConnection() { return *m_conexao; }
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    // The reply that stands for a payment whose link expired: one order without number whose
    // payment has price "0" and status "EXPIRED", every "createdDate" `agora` in ISO 8601 (UTC).
    static QString retornoExpirado(const QDateTime& agora);

private:
    void registrar(const QString& AIdAPI, const QString& ARecurso, const QString& AMetodoLog,
                   const QString& Aid_integracao, int status, const QString& envio, const QString& retorno);

    std::unique_ptr<frame::ConexaoPropria> m_conexao;
    ClienteApi m_cliente;
    QString m_token;
};

} // namespace billing
