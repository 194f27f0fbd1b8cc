#pragma once

#include "edoc_core/integracao_monitoramento.h"
#include "integrations/ravex_soap/WSIntegracaoRavex.h"

#include <QColor>
#include <QString>

class IExibirLog;

// Layout R of trip monitoring: a romaneio reported as a trip to the Ravex SOAP service and the trip
// cancelled there, headless, with the outcome recorded on the romaneio (MERVA_VEN.ROMANEIO:
// STATUS_MONITORAMENTO 'P' pending, 'A' accepted with its protocol, 'C' cancelled).
namespace integracoes {

// The two services; their names are the operation elements of the log texts.
enum class TServico { ImportarViagem, CancelarViagem };

QString nomeServico(TServico servico);

// The XML log texts the romaneio keeps: a SOAP 1.1 envelope whose "Body" (without prefix) holds the
// operation element in the namespace `namespaceUri` (the company's service address) and in it, for
// a request, "Login" (the user), "Senha" (always empty) and the trip; for a reply, the reply's
// fields under a second "<operation>Response". Date-times read "YYYY-MM-DD hh:nn:ss" as sent,
// decimals with "." and up to 15 significant digits, Booleans "True"/"False", anything not set an
// empty element.
QString textoXmlRequisicao(TServico servico, const QString& namespaceUri, const QString& usuario,
                           const ravex_soap::Viagem& viagem);
QString textoXmlResposta(TServico servico, const QString& namespaceUri, const ravex_soap::Retorno2& retorno);

// Fills `viagem` from the romaneio (its transshipments, deliveries, invoices and their lines). A
// romaneio without a trip head leaves it empty. Database errors propagate; an invoice with more
// lines than the service numbers (255) raises, naming it.
void montarViagem(double sequencialRomaneio, ravex_soap::Viagem& viagem);

// The operations as the document managers call them (IIntegracaoMonitoramento), on the module's
// shared connection.
void EnviarViagemMonitoramento(QString& xmlEnvio, QString& xmlRetorno, int& codigo, double codigoEmpresa,
                               double sequencialRomaneio, bool gravar, QString& mensagem);
void CancelarViagemMonitoramento(int idViagem, const QString& identificador, const QString& cnpj, double codigoEmpresa,
                                 QString& xmlRetorno, int& codigo, bool gravar, QString& mensagem);

// One line of a caller's log: coloured and bold unless black.
void RegistrarLogMonitoramento(IExibirLog& log, const QString& texto, const QColor& cor);

// The module's implementation of the managers' interface.
class IntegracaoMonitoramentoR : public IIntegracaoMonitoramento
{
public:
    void EnviarViagemMonitoramento(QString& xmlEnvio, QString& xmlRetorno, int& codigo, double codigoEmpresa,
                                   double sequencialRomaneio, bool gravar, QString& mensagem) override;
    void CancelarViagemMonitoramento(int idViagem, const QString& identificador, const QString& cnpj,
                                     double codigoEmpresa, QString& xmlRetorno, int& codigo, bool gravar,
                                     QString& mensagem) override;
};

} // namespace integracoes
