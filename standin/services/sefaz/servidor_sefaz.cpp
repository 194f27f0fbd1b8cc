#include "standin/services/sefaz/servidor_sefaz.h"

#include "platform/core/error.h"
#include "standin/services/sefaz/atendimento_sefaz.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslSocket>

namespace standin {

ServidorSefaz::ServidorSefaz(sefaz::SefazSimulada& sefaz) : m_sefaz(sefaz)
{
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("SEFAZ"), [this](const RequisicaoGravada& r) {
        if (r.caminho() == QLatin1String("/simulador/cenario") && m_roteiroPelaRede) {
            if (r.metodo != "POST")
                return RespostaHttp::texto(QStringLiteral("Use POST."), 405);
            try {
                m_sefaz.roteiro().cenario(r.corpo);
            } catch (const platform::Error& erro) {
                return RespostaHttp::texto(erro.message(), 400);
            }
            return RespostaHttp::texto(QString(), 204);
        }
        if (r.metodo != "POST")
            return RespostaHttp::texto(QStringLiteral("Os serviços aceitam somente POST."), 405);
        return sefaz::atender(m_sefaz, {r.caminho(), r.corpo, r.certificadoCliente, r.cabecalho("Content-Type")});
    });
    LimitesHttp limites;
    limites.corpo = sefaz::kLimiteCorpo;
    m_http->setLimites(limites);
}

ServidorSefaz::~ServidorSefaz()
{
    parar();
}

void ServidorSefaz::setCertificado(const CertificadoTls& certificado)
{
    m_certificado = certificado;
}

void ServidorSefaz::gravarCertificado(const QString& arquivoPem) const
{
    QDir().mkpath(QFileInfo(arquivoPem).absolutePath());
    QSaveFile arquivo(arquivoPem);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(m_certificado.certificado.toPem()) < 0 || !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o certificado da SEFAZ em %1").arg(arquivoPem));
}

quint16 ServidorSefaz::iniciar(quint16 porta)
{
    if (m_certificado.certificado.isNull())
        m_certificado = gerarCertificadoTls(QStringLiteral("SEFAZ de demonstração"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificado.certificado);
    tls.setPrivateKey(m_certificado.chave);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // A client without a certificate fails the handshake with an alert (certificate_required in
    // TLS 1.3, handshake_failure in 1.2), so it can tell why; the certificate it presents is judged
    // by the service (its chain to the trusted roots, dates, CNPJ) as the authority does, with the
    // authority's codes.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setMissingCertificateIsFatal(true);
    tls.setCaCertificates(m_sefaz.configuracao().raizes);
    return m_http->iniciar(porta, tls);
}

void ServidorSefaz::parar()
{
    m_http->parar();
}

quint16 ServidorSefaz::porta() const
{
    return m_http->porta();
}

QString ServidorSefaz::urlBase() const
{
    return m_http->urlBase();
}

} // namespace standin
