#include "standin/services/servicos_standin.h"

namespace standin {

ServicosStandin::ServicosStandin() = default;

ServicosStandin::~ServicosStandin()
{
    parar();
}

PortasServicos ServicosStandin::portasDemo()
{
    return {kPortaManagerEdocDemo, kPortaSmtpDemo, kPortaPlugBoletoDemo, kPortaPlugBoletoImpressaoDemo};
}

PortasServicos ServicosStandin::iniciar(const PortasServicos& portas)
{
    try {
        m_managerEdoc.iniciar(portas.managerEdoc);
        m_smtp.iniciar(portas.smtp);
        m_plugBoleto.iniciar(portas.plugBoleto, portas.plugBoletoImpressao);
    } catch (...) {
        parar();
        throw;
    }
    return this->portas();
}

void ServicosStandin::parar()
{
    m_plugBoleto.parar();
    m_smtp.parar();
    m_managerEdoc.parar();
}

PortasServicos ServicosStandin::portas() const
{
    return {m_managerEdoc.porta(), m_smtp.porta(), m_plugBoleto.portaPrincipal(), m_plugBoleto.portaImpressao()};
}

void ServicosStandin::semearDemo(const QString& tokenPlugBoleto)
{
    m_managerEdoc.semearDemo();
    m_plugBoleto.semearDemo(tokenPlugBoleto);
}

QString ServicosStandin::descricaoPortas() const
{
    const PortasServicos p = portas();
    return QStringLiteral("manager_edoc=%1\nsmtp=%2\nplugboleto=%3\nplugboleto_impressao=%4\n")
        .arg(p.managerEdoc)
        .arg(p.smtp)
        .arg(p.plugBoleto)
        .arg(p.plugBoletoImpressao);
}

} // namespace standin
