#pragma once

#include "standin/services/manager_edoc/manager_edoc.h"
#include "standin/services/monitoramento/pathfind.h"
#include "standin/services/monitoramento/ravex.h"
#include "standin/services/monitoramento/smp.h"
#include "standin/services/monitoramento/trafegus.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QString>

namespace standin {

// The loopback port of each service; 0 asks for a free one.
struct PortasServicos
{
    quint16 managerEdoc = 0;
    quint16 smtp = 0;
    quint16 pathfind = 0;
    quint16 trafegus = 0;
    quint16 smp = 0;
    quint16 ravex = 0;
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

    // The demo's accounts and settings in every service.
    void semearDemo();
    // The SMTP sink offers STARTTLS with a new test certificate, whose PEM is written to
    // `arquivoCertificado` for the clients to trust (before iniciar). Raises platform::Error when
    // the file cannot be written.
    void habilitarStartTlsSmtp(const QString& arquivoCertificado);

    ManagerEdocStandin& managerEdoc() { return m_managerEdoc; }
    SmtpSink& smtp() { return m_smtp; }
    PathfindStandin& pathfind() { return m_pathfind; }
    TrafegusStandin& trafegus() { return m_trafegus; }
    SmpStandin& smp() { return m_smp; }
    RavexStandin& ravex() { return m_ravex; }

    // "manager_edoc=<port>", "smtp=<port>" ... lines, one a service, as the executable writes them.
    QString descricaoPortas() const;

private:
    ManagerEdocStandin m_managerEdoc;
    SmtpSink m_smtp;
    PathfindStandin m_pathfind;
    TrafegusStandin m_trafegus;
    SmpStandin m_smp;
    RavexStandin m_ravex;
};

} // namespace standin
