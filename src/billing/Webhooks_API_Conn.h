#pragma once

#include "billing/api_integracao.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace frame {
class ConexaoPropria;
}

namespace billing {

// The connection to an outside JSON API of the integration register, found by its name
// (MERVA_MAT.INTEGRACAO_API, INTEGRACAO_RECURSO): requests with basic authentication, every call
// recorded in the integration log on a connection of its own (Conexao), which commits whatever
// the shared connection's transaction does. One instance serves one call and is then destroyed.
class TConexao : public QObject
{
public:
    // Opens the own connection; raises when there is no shared connection to copy.
    explicit TConexao(QObject* owner = nullptr);
    ~TConexao() override;

    // A resource of that name (compared in upper case) of an API whose name contains ANomeApi
    // (upper case) and that has a URL.
    bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
    // That resource's path (stored_procedure); ANomeRecurso itself when it has none.
    QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);

    // Sends AJson to the API's URL + "/" + AServico: POST for the letter I of AOperacao, PUT for U,
    // DELETE for D; other letters send nothing. The reply must be a JSON object with "status" and
    // "message" (or "mensagem"); with AJsonRetorno "N" a "status" other than "OK" fails with the
    // reply's message and "OK" answers "OK", any other AJsonRetorno answers the reply. An error
    // status answers its body (without one, the error object of its status: "403 : Permissão
    // negada" for a 403, the status and that the service gave no reason otherwise). Every other
    // failure is logged (999, or 10061 for a refused connection) and raised with its
    // text. AStatusCode receives the reply's status; AMetodoLog's letter names the log's operation
    // and Aid_integracao is the log's key. An API without URL answers the error object "URL API
    // não informado." and sends and logs nothing.
    QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                        const QString& Aid_integracao, const net::OrderedJson& AJson, int& AStatusCode,
                        const QString& AMetodoLog, const QString& AJsonRetorno);

    frame::ConexaoPropria& Conexao() { return *m_conexao; }
    // The client's clock (log times); tests set it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

private:
    struct DadosApi
    {
        QString url; // without trailing "/"; empty when the API has none
        QString usuario;
        QString senha;
    };
    DadosApi TDadosAPI(const QString& ANomeApi);
    // The resource a call of the service is logged under; null when there is none.
    QVariant TIntegracaoRecurso(const QString& ANomeApi, const QString& AServico);
    void registrar(const QString& ANomeApi, const QString& AServico, const QString& AMetodoLog,
                   const QString& Aid_integracao, int status, const QString& envio, const QString& retorno,
                   const QString& mensagem);

    std::unique_ptr<frame::ConexaoPropria> m_conexao;
    ClienteApi m_cliente;
};

} // namespace billing
