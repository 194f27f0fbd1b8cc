#include "standin/services/sefaz/raiz_teste.h"

#include "platform/core/error.h"
#include "platform/kit/certificado.h"
#include "standin/services/http/certificado_tls.h"

#include <QDir>
#include <QFileInfo>

namespace standin::sefaz {

RaizTeste::RaizTeste(const QString& pasta)
    : m_certificadoPem(QDir(pasta).filePath(QStringLiteral("raiz-teste.pem"))),
      m_chavePem(QDir(pasta).filePath(QStringLiteral("raiz-teste.key")))
{
    if (!QDir().mkpath(pasta))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
    const QList<QSslCertificate> lidos = QSslCertificate::fromPath(m_certificadoPem);
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const bool emUso = lidos.size() == 1 && QFileInfo::exists(m_chavePem) && lidos.first().expiryDate() > agora.addDays(30);
    if (!emUso)
        kit::gerarRaizTeste(m_certificadoPem, m_chavePem, QStringLiteral("Autoridade Certificadora Raiz de Teste"),
                            agora.addDays(-1), agora.addYears(5));
    const QList<QSslCertificate> raiz = QSslCertificate::fromPath(m_certificadoPem);
    if (raiz.size() != 1)
        throw platform::Error(QStringLiteral("Autoridade certificadora de teste ilegível: %1").arg(m_certificadoPem));
    m_certificado = raiz.first();
}

void RaizTeste::emitir(const QString& caminhoPfx, const QString& senha, const QString& cnpj, const QString& titular,
                       const QDateTime& validoDe, const QDateTime& validoAte) const
{
    kit::gerarCertificadoTeste(caminhoPfx, senha, cnpj, titular, validoDe, validoAte, m_certificadoPem, m_chavePem);
}

bool RaizTeste::emitiu(const QString& caminhoPfx, const QString& senha) const
{
    try {
        return emitidoPorRaiz(kit::credenciaisTls(caminhoPfx, senha).certificado, {m_certificado});
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace standin::sefaz
