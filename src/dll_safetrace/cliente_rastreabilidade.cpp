#include "dll_safetrace/cliente_rastreabilidade.h"

#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/net/http_client.h"

#include <QCoreApplication>
#include <QUrl>

namespace dllsafetrace {
namespace {

QByteArray falha(const QString& motivo)
{
    return platform::paraWindows1252(QStringLiteral("FALHA: ") + motivo);
}

// The reply's text in Windows-1252, whatever single-byte or UTF-8 form the service declared.
QByteArray textoAnsi(const net::HttpReply& resposta)
{
    const QByteArray tipo = resposta.header("Content-Type").toLower();
    if (tipo.contains("charset=utf-8") || tipo.contains("charset=\"utf-8\""))
        return platform::paraWindows1252(QString::fromUtf8(resposta.body));
    return resposta.body;
}

bool textoSimples(const net::HttpReply& resposta)
{
    return resposta.header("Content-Type").trimmed().toLower().startsWith("text/plain");
}

bool contemFalha(const QByteArray& texto)
{
    return texto.toUpper().contains("FALHA");
}

} // namespace

QByteArray enviarDocumento(QByteArrayView endereco, QByteArrayView documento, QByteArrayView usuario,
                           QByteArrayView senha)
{
    const QUrl url(platform::deWindows1252(endereco).trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return falha(QStringLiteral("endereço do serviço de rastreabilidade inválido: \"%1\".")
                         .arg(platform::deWindows1252(endereco)));
    if (documento.trimmed().isEmpty())
        return falha(QStringLiteral("documento vazio: nada foi enviado."));
    // The blocking client waits in an event loop of the application's.
    if (!QCoreApplication::instance())
        return falha(QStringLiteral("a biblioteca de rastreabilidade precisa de uma aplicação em execução."));

    try {
        net::HttpClient cliente;
        cliente.setTimeoutMs(kTempoLimiteMs);
        cliente.setMaxReplyBytes(kRespostaMaximaBytes);
        cliente.setErrorOnStatus(false);
        cliente.setHeader("Accept", "text/plain");
        cliente.setHeader("Authorization", "Basic " + (usuario.toByteArray() + ':' + senha.toByteArray()).toBase64());
        const net::HttpReply resposta =
            cliente.post(url, documento.toByteArray(), QByteArrayLiteral("application/xml; charset=windows-1252"));
        const QByteArray texto = textoAnsi(resposta).trimmed();
        if (resposta.status >= 200 && resposta.status < 300) {
            // Only the service's own answer counts as one: an empty page or another server's page
            // at that address would pass for an acceptance.
            if (!textoSimples(resposta) || texto.isEmpty())
                return falha(QStringLiteral("resposta inesperada de %1 (HTTP %2, \"%3\").")
                                 .arg(net::HttpClient::describe(url))
                                 .arg(resposta.status)
                                 .arg(QString::fromLatin1(resposta.header("Content-Type"))));
            return texto;
        }
        if (textoSimples(resposta) && contemFalha(texto))
            return texto;
        return falha(net::HttpClient::statusError(url, resposta).message());
    } catch (const std::exception& e) {
        // The transport's messages name the server and the path, never the account.
        return falha(platform::messageOf(e));
    }
}

} // namespace dllsafetrace
