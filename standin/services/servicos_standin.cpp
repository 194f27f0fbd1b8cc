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
    return QStringLiteral("manager_edoc=%1\nsmtp=%2\n").arg(p.managerEdoc).arg(p.smtp);
}

} // namespace standin
