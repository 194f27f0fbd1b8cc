#include "standin/services/servicos_standin.h"

namespace standin {

ServicosStandin::ServicosStandin() = default;

ServicosStandin::~ServicosStandin()
{
    parar();
}

PortasServicos ServicosStandin::portasDemo()
{
    return {kPortaManagerEdocDemo, kPortaSmtpDemo};
}

PortasServicos ServicosStandin::iniciar(const PortasServicos& portas)
{
    try {
        m_managerEdoc.iniciar(portas.managerEdoc);
        m_smtp.iniciar(portas.smtp);
    } catch (...) {
        parar();
        throw;
    }
    return this->portas();
}

void ServicosStandin::parar()
{
    m_smtp.parar();
    m_managerEdoc.parar();
}

PortasServicos ServicosStandin::portas() const
{
    return {m_managerEdoc.porta(), m_smtp.porta()};
}

void ServicosStandin::semearDemo()
{
    m_managerEdoc.semearDemo();
}

QString ServicosStandin::descricaoPortas() const
{
    const PortasServicos p = portas();
    return QStringLiteral("manager_edoc=%1\nsmtp=%2\n").arg(p.managerEdoc).arg(p.smtp);
}

} // namespace standin
