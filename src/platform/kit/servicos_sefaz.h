#pragma once

#include "platform/kit/componentes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QSettings;

// The tax authority's web services that the kit calls, by document kind, and where they are.
namespace kit {

enum class OperacaoSefaz {
    Autorizacao,        // MDF-e and CT-e synchronous reception, NF-e batch
    RetornoAutorizacao, // NF-e batch receipt
    Consulta,           // one document by its key
    Status,             // the service's status
    Evento,             // cancellation, closing, driver inclusion...
    Inutilizacao,       // number disabling (NF-e)
    NaoEncerrados,      // the emitter's manifests not yet closed (MDF-e)
};

// One web service: its name, the SOAP operation, the version of its data and whether the message
// travels compressed (gzip + Base64). Element names and the WSDL namespace follow from the name.
struct ServicoSefaz
{
    TipoDocumento tipo = TipoDocumento::MDFe;
    OperacaoSefaz operacao = OperacaoSefaz::Status;
    QString nome;   // "MDFeRecepcaoSinc"
    QString metodo; // "mdfeRecepcao"
    QString versaoDados;
    bool compactado = false;

    // "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc"
    QString espacoNomes() const;
    // "mdfeDadosMsg", "cteDadosMsg", "nfeDadosMsg"
    QString elementoDados() const;
    // "mdfeCabecMsg", "cteCabecMsg"; NF-e 4.00 has none
    QString elementoCabecalho() const;
    // "mdfeRecepcaoResult"...; NF-e 4.00: "nfeResultMsg"
    QString elementoResultado() const;
    // The SOAP action: namespace + "/" + operation.
    QString acao() const;
};

// The service of an operation of a kind; nullptr when the kind has no such service (an MDF-e has
// no number disabling, a CT-e 4.00 neither).
const ServicoSefaz* servicoSefaz(TipoDocumento tipo, OperacaoSefaz operacao);
// A service by its name ("MDFeConsulta"); nullptr when the kit knows none of that name.
const ServicoSefaz* servicoSefazPorNome(const QString& nome);
QList<ServicoSefaz> servicosSefaz(TipoDocumento tipo);

// Where the services of one kind are, by authorizer and environment. Read from the kit's INI file:
//
//   [Autorizadores]            the authorizer of a state, when not the kind's usual one
//   PR=SVRS
//   [SVRS-Homologacao]         the address of each service of an authorizer in an environment
//   MDFeRecepcaoSinc=https://...
//   [SVRS-Producao]
//   ...
//
// Addresses not given are the authorities' own (the official addresses the kit knows of SVRS,
// SVC-AN and SVC-RS); an authorizer the kit knows no address of must be configured.
class EnderecosSefaz
{
public:
    explicit EnderecosSefaz(TipoDocumento tipo = TipoDocumento::MDFe) : m_tipo(tipo) {}
    void ler(const QSettings& ini);

    // The authorizer that serves a state: the contingency authorizer when one is given ("SVC-AN",
    // "SVC-RS", "SVC-SP", "EPEC"), else the INI's, else the kind's usual one.
    QString autorizador(const QString& uf, const QString& contingencia = {}) const;
    // The address of a service of an authorizer; empty when neither the INI nor the kit knows it.
    QUrl url(const QString& autorizador, Ambiente ambiente, const QString& servico) const;

    // The kind's usual authorizer of a state (MDF-e: SVRS for all).
    static QString autorizadorPadrao(TipoDocumento tipo, const QString& uf);
    // The authorizers a kind may reach besides the states' own: the usual ones and the
    // contingency ones.
    static QStringList autorizadoresVirtuais(TipoDocumento tipo);
    // "SVRS-Homologacao"
    static QString secao(const QString& autorizador, Ambiente ambiente);

private:
    TipoDocumento m_tipo;
    QHash<QString, QString> m_autorizadores; // UF -> authorizer
    QHash<QString, QString> m_urls;          // "<section>/<service>" -> URL
};

} // namespace kit
