#pragma once

#include <QString>

// Trip monitoring of layout R (the Ravex SOAP service), as both document managers call it headless
// for the romaneios of their selection: the trip sent after the romaneio's invoices are authorised
// (enviarXMLViagemMonitoramento), cancelled when none is approved any more
// (cancelarXMLViagemMonitoramento). A company that does not use layout R answers code -1 and an
// empty message; every failure comes back as code -1 and a message, none raises.
class IIntegracaoMonitoramento
{
public:
    // What a caller logs for that answer (code -1, no message): a company monitored another way
    // (Trafegus and the others), for which nothing went and nothing failed.
    static QString textoSemLayoutR()
    {
        return QStringLiteral("A empresa não usa o monitoramento de viagens por XML (layout R): nada foi enviado.");
    }

public:
    virtual ~IIntegracaoMonitoramento() = default;

    // codigo: the service's protocol (above 0: accepted), 0 or below refused, -1 nothing sent or
    // the call failed. mensagem: "<Id> - <Mensagem>" after a reply, the failure otherwise. With
    // gravar the outcome is recorded on the romaneio. xmlEnvio, xmlRetorno: the request and reply
    // as the romaneio keeps them (the password left out).
    virtual void EnviarViagemMonitoramento(QString& xmlEnvio, QString& xmlRetorno, int& codigo, double codigoEmpresa,
                                           double sequencialRomaneio, bool gravar, QString& mensagem) = 0;
    // idViagem: the protocol of the send; identificador: the romaneio's number as text.
    virtual void CancelarViagemMonitoramento(int idViagem, const QString& identificador, const QString& cnpj,
                                             double codigoEmpresa, QString& xmlRetorno, int& codigo, bool gravar,
                                             QString& mensagem) = 0;
};
