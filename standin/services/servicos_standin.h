#pragma once

#include "standin/services/manager_edoc/manager_edoc.h"
#include "standin/services/plugboleto/plugboleto.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QString>

namespace standin {

// The loopback port of each service; 0 asks for a free one.
struct PortasServicos
{
    quint16 managerEdoc = 0;
    quint16 smtp = 0;
    quint16 plugBoleto = 0;          // the bank-slip API's main host
    quint16 plugBoletoImpressao = 0; // its print host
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

    ManagerEdocStandin& managerEdoc() { return m_managerEdoc; }
    SmtpSink& smtp() { return m_smtp; }
    PlugBoletoStandin& plugBoleto() { return m_plugBoleto; }

    // "manager_edoc=<port>", "smtp=<port>", "plugboleto=<port>" and "plugboleto_impressao=<port>"
    // lines, as the executable writes them.
    QString descricaoPortas() const;

private:
    ManagerEdocStandin m_managerEdoc;
    SmtpSink m_smtp;
    PlugBoletoStandin m_plugBoleto;
};

} // namespace standin
