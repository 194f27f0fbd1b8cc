#include "integrations/safetrace/biblioteca_safe_trace.h"

#include "integrations/configuracao_logistica.h"
#include "platform/core/windows1252.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace safetrace {
namespace {

// The order's number, for the file's name; the document is not trusted to name a path.
QString numeroPedido(const QString& documento)
{
    // The order's own number comes before those of its origin records and boxes.
    static const QRegularExpression numero(QStringLiteral("<numeroPedido>([0-9]{1,20})</numeroPedido>"));
    const QRegularExpressionMatch m = numero.match(documento);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("sem-numero");
}

QByteArray falha(const QString& motivo)
{
    return platform::paraWindows1252(QStringLiteral("FALHA: ") + motivo);
}

} // namespace

QByteArray ExportacaoArquivoSafeTrace::envioXML(const QByteArray& /*url*/, const QByteArray& xml,
                                                const QByteArray& /*usuario*/, const QByteArray& /*senha*/)
{
    const QDir pasta(m_pasta);
    if (!pasta.exists() && !QDir().mkpath(m_pasta))
        return falha(QStringLiteral("não foi possível criar a pasta %1.").arg(m_pasta));
    const QString documento = platform::deWindows1252(xml);
    const QString base = QStringLiteral("SafeTrace_Pedido_%1_%2")
                             .arg(numeroPedido(documento),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    QString nome = base + QStringLiteral(".xml");
    for (int n = 2; pasta.exists(nome); ++n)
        nome = base + QStringLiteral("_%1.xml").arg(n);
    // Written aside and renamed: a failure leaves no partial document under that name.
    QSaveFile arquivo(pasta.filePath(nome));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size() || !arquivo.commit())
        return falha(QStringLiteral("não foi possível gravar %1: %2").arg(pasta.filePath(nome), arquivo.errorString()));
    return platform::paraWindows1252(QStringLiteral("Documento gravado em ") + pasta.filePath(nome));
}

std::unique_ptr<IBibliotecaSafeTrace> carregarBibliotecaModulo()
{
    const QString pasta = integracoes::ConfiguracaoLogistica::ler().pastaSafeTrace;
    if (pasta.isEmpty())
        return nullptr;
    return std::make_unique<ExportacaoArquivoSafeTrace>(pasta);
}

} // namespace safetrace
