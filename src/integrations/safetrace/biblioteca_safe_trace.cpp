#include "integrations/safetrace/biblioteca_safe_trace.h"

#include "platform/core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace safetrace {
namespace {

using EnvioXML = const char* (*)(const char* url, const char* xml, const char* usuario, const char* senha);

QString ultimoErroCarregador()
{
    const char* erro = dlerror();
    return erro ? QString::fromLocal8Bit(erro) : QString();
}

} // namespace

BibliotecaSafeTrace::BibliotecaSafeTrace(const QString& pasta)
{
    const QString arquivo = QDir(pasta).absoluteFilePath(QLatin1String(kArquivoBibliotecaSafeTrace));
    if (pasta.isEmpty() || !QFileInfo(arquivo).isFile())
        throw platform::Error(QStringLiteral("DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."));
    dlerror();
    m_biblioteca = dlopen(QFile::encodeName(arquivo).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_biblioteca)
        throw platform::Error(ultimoErroCarregador());
}

BibliotecaSafeTrace::~BibliotecaSafeTrace()
{
    dlclose(m_biblioteca);
}

QByteArray BibliotecaSafeTrace::envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                                         const QByteArray& senha) const
{
    dlerror();
    const auto funcao = reinterpret_cast<EnvioXML>(dlsym(m_biblioteca, "envioXML"));
    if (!funcao)
        throw platform::Error(QStringLiteral("a biblioteca não tem a função envioXML (%1).").arg(ultimoErroCarregador()));
    const char* resposta = funcao(url.constData(), xml.constData(), usuario.constData(), senha.constData());
    if (!resposta)
        throw platform::Error(QStringLiteral("a biblioteca não devolveu resposta."));
    return QByteArray(resposta);
}

} // namespace safetrace
