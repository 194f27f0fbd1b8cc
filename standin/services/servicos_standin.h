#pragma once

#include "standin/services/checkout/checkout.h"
#include "standin/services/checkout/webhooks.h"
#include "standin/services/logistica_soap/ravex_soap.h"
#include "standin/services/logistica_soap/seguradora.h"
#include "standin/services/manager_edoc/manager_edoc.h"
#include "standin/services/monitoramento/pathfind.h"
#include "standin/services/monitoramento/ravex.h"
#include "standin/services/monitoramento/smp.h"
#include "standin/services/monitoramento/trafegus.h"
#include "standin/services/plugboleto/plugboleto.h"
#include "standin/services/rastreabilidade/rastreabilidade.h"
#include "standin/services/sat/sat_standin.h"
#include "standin/services/sefaz/sefaz_simulada.h"
#include "standin/services/sefaz/servidor_sefaz.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QString>

namespace standin {

// The port the demo's point of sale names for its SAT installation (MERVA_PDV.PDV.SAT_PORTA).
inline constexpr quint16 kPortaSatDemo = 8130;

// The loopback port of each service; 0 asks for a free one.
struct PortasServicos
{
    quint16 managerEdoc = 0;
    quint16 smtp = 0;
    quint16 pathfind = 0;
    quint16 trafegus = 0;
    quint16 smp = 0;
    quint16 ravex = 0;
    quint16 webhooks = 0;
    quint16 checkout = 0;
    quint16 plugBoleto = 0;          // the bank-slip API's main host
    quint16 plugBoletoImpressao = 0; // its print host
    quint16 seguradora = 0;
    quint16 ravexSoap = 0;
    quint16 sefaz = 0;
    quint16 sat = 0; // the demo point of sale's SAT installation
    quint16 rastreabilidade = 0;
};

// Hosts every outside service the module talks to, each on 127.0.0.1 and a thread of its own.
class ServicosStandin
{
public:
    ServicosStandin();
    ~ServicosStandin(); // stops them
    ServicosStandin(const ServicosStandin&) = delete;
    ServicosStandin& operator=(const ServicosStandin&) = delete;

    // The ports the demo's rows of the ERP stand-in name.
    static PortasServicos portasDemo();

    // Starts every service and gives the ports they listen on. When one cannot start, the others
    // are stopped again and platform::Error names it.
    PortasServicos iniciar(const PortasServicos& portas = PortasServicos());
    void parar();
    PortasServicos portas() const;

    // The demo's accounts and settings in every service; the bank-slip API's software house takes
    // the token of this run.
    void semearDemo(const QString& tokenPlugBoleto = QString());
    // The documents the demo's data says the fiscal-document server already holds (the supplier's
    // note company 1 received); only for the demo run, whose database has those rows.
    void semearDocumentosDemo();
    // The SMTP sink offers STARTTLS with a new test certificate, whose PEM is written to
    // `arquivoCertificado` for the clients to trust (before iniciar). Raises platform::Error when
    // the file cannot be written.
    void habilitarStartTlsSmtp(const QString& arquivoCertificado);
    // The tax authority keeps its state in this file (before iniciar), created only on its first
    // run; raises platform::Error for a file that is missing on a later run, or there and unreadable.
    void usarEstadoSefaz(const QString& arquivo, bool primeiraExecucao = false);
    // The tax authority trusts the transmitters whose certificates chain to the roots in this PEM
    // file (before iniciar); raises platform::Error when it holds none.
    void confiarNasRaizesSefaz(const QString& arquivoPem);
    // The tax authority's server certificate is made now and its PEM written to
    // `arquivoCertificado`, for the kit to trust it (before iniciar).
    void gravarCertificadoSefaz(const QString& arquivoCertificado);

    // The fiscal-document server issues through this tax authority, as the real one does (after
    // iniciar): the authority's certificate is the PEM `arquivoCertificadoSefaz` (gravarCertificadoSefaz),
    // and each emitter's certificate, the one the real server would hold, is issued under the root
    // kept in `pastaRaiz` on first need, into `pasta` with the server's kit settings, under a
    // password drawn for this run; the server keeps its documents in "<pasta>/documentos.json" between
    // runs. Raises platform::Error when the root, the folder or the documents file cannot be used.
    void emitirPelaAutoridade(const QString& pastaRaiz, const QString& arquivoCertificadoSefaz, const QString& pasta);

    ManagerEdocStandin& managerEdoc() { return m_managerEdoc; }
    SmtpSink& smtp() { return m_smtp; }
    PathfindStandin& pathfind() { return m_pathfind; }
    TrafegusStandin& trafegus() { return m_trafegus; }
    SmpStandin& smp() { return m_smp; }
    RavexStandin& ravex() { return m_ravex; }
    WebhooksStandin& webhooks() { return m_webhooks; }
    CheckoutStandin& checkout() { return m_checkout; }
    PlugBoletoStandin& plugBoleto() { return m_plugBoleto; }
    SeguradoraStandin& seguradora() { return m_seguradora; }
    RavexSoapStandin& ravexSoap() { return m_ravexSoap; }
    RastreabilidadeStandin& rastreabilidade() { return m_rastreabilidade; }
    // The tax authority (its state and scripts) and its HTTPS server.
    sefaz::SefazSimulada& autoridade() { return m_autoridade; }
    ServidorSefaz& sefaz() { return m_sefaz; }
    SatStandin& sat() { return m_sat; }

    // "manager_edoc=<port>", "smtp=<port>", "sefaz=<port>" ... lines, one a service, as the executable writes them.
    QString descricaoPortas() const;

private:
    ManagerEdocStandin m_managerEdoc;
    SmtpSink m_smtp;
    PathfindStandin m_pathfind;
    TrafegusStandin m_trafegus;
    SmpStandin m_smp;
    RavexStandin m_ravex;
    WebhooksStandin m_webhooks;
    CheckoutStandin m_checkout;
    PlugBoletoStandin m_plugBoleto;
    SeguradoraStandin m_seguradora;
    RavexSoapStandin m_ravexSoap;
    RastreabilidadeStandin m_rastreabilidade;
    sefaz::SefazSimulada m_autoridade;
    ServidorSefaz m_sefaz{m_autoridade};
    SatStandin m_sat;
};

} // namespace standin
