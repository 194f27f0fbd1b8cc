#include "standin/services/servicos_standin.h"

#include "platform/core/error.h"
#include "standin/services/smtp/certificado_tls.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace standin {

ServicosStandin::ServicosStandin() = default;

ServicosStandin::~ServicosStandin()
{
    parar();
}

PortasServicos ServicosStandin::portasDemo()
{
    return {kPortaManagerEdocDemo, kPortaSmtpDemo, kPortaPathfindDemo, kPortaTrafegusDemo, kPortaSmpDemo, kPortaRavexDemo};
}

PortasServicos ServicosStandin::iniciar(const PortasServicos& portas)
{
    try {
        m_managerEdoc.iniciar(portas.managerEdoc);
        m_smtp.iniciar(portas.smtp);
        m_pathfind.iniciar(portas.pathfind);
        m_trafegus.iniciar(portas.trafegus);
        m_smp.iniciar(portas.smp);
        m_ravex.iniciar(portas.ravex);
    } catch (...) {
        parar();
        throw;
    }
    return this->portas();
}

void ServicosStandin::parar()
{
    m_ravex.parar();
    m_smp.parar();
    m_trafegus.parar();
    m_pathfind.parar();
    m_smtp.parar();
    m_managerEdoc.parar();
}

PortasServicos ServicosStandin::portas() const
{
    return {m_managerEdoc.porta(), m_smtp.porta(), m_pathfind.porta(), m_trafegus.porta(), m_smp.porta(), m_ravex.porta()};
}

void ServicosStandin::semearDemo()
{
    m_managerEdoc.semearDemo();
    m_pathfind.semearDemo();
    m_trafegus.semearDemo();
    m_smp.semearDemo();
}

void ServicosStandin::habilitarStartTlsSmtp(const QString& arquivoCertificado)
{
    const CertificadoTls tls = gerarCertificadoTls(QStringLiteral("SMTP de demonstração"));
    QDir().mkpath(QFileInfo(arquivoCertificado).absolutePath());
    QSaveFile arquivo(arquivoCertificado);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(tls.certificado.toPem()) < 0 || !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o certificado do SMTP em %1").arg(arquivoCertificado));
    m_smtp.habilitarStartTls(tls.certificado, tls.chave);
}

QString ServicosStandin::descricaoPortas() const
{
    const PortasServicos p = portas();
    return QStringLiteral("manager_edoc=%1\nsmtp=%2\n").arg(p.managerEdoc).arg(p.smtp) +
           QStringLiteral("pathfind=%1\ntrafegus=%2\nsmp=%3\nravex=%4\n")
               .arg(p.pathfind)
               .arg(p.trafegus)
               .arg(p.smp)
               .arg(p.ravex);
}

} // namespace standin
