#include "standin/services/rastreabilidade/rastreabilidade.h"

#include "platform/core/windows1252.h"
#include "platform/net/xml_tree.h"
#include "standin/services/rastreabilidade/pedido_rastreabilidade.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace standin {
namespace {

const QString kCaminho = QStringLiteral("/rastreabilidade/pedidos");

RespostaHttp resposta(const QString& texto, int status)
{
    return RespostaHttp::binario(platform::paraWindows1252(texto), "text/plain; charset=windows-1252", status);
}

RespostaHttp recusa(const QString& motivo, int status)
{
    return resposta(QStringLiteral("FALHA: ") + motivo, status);
}

// The charset the Content-Type declares, in lower case; empty when none.
QByteArray charset(const QByteArray& tipo)
{
    const QByteArray minusculo = tipo.toLower();
    const qsizetype em = minusculo.indexOf("charset=");
    if (em < 0)
        return {};
    QByteArray valor = minusculo.mid(em + 8);
    if (const qsizetype fim = valor.indexOf(';'); fim >= 0)
        valor.truncate(fim);
    return valor.replace('"', QByteArray()).trimmed();
}

struct Conta
{
    QString usuario;
    QString senha;
};

// The account of an "Authorization: Basic" header, in the sender's code page (Windows-1252).
std::optional<Conta> contaBasica(const QByteArray& cabecalho)
{
    if (!cabecalho.startsWith("Basic "))
        return std::nullopt;
    const auto decodificado = QByteArray::fromBase64Encoding(cabecalho.mid(6).trimmed(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado)
        return std::nullopt;
    const QByteArray& texto = decodificado.decoded;
    const qsizetype separador = texto.indexOf(':');
    if (separador < 0)
        return std::nullopt;
    return Conta{platform::deWindows1252(texto.left(separador)), platform::deWindows1252(texto.mid(separador + 1))};
}

} // namespace

struct RastreabilidadeStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    QMap<QString, QString> recusas;
    QList<PedidoRastreabilidade> recebidos;
    qint64 proximoProtocolo = 1;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        if (r.caminho().compare(kCaminho, Qt::CaseInsensitive) != 0)
            return recusa(QStringLiteral("recurso %1 não encontrado.").arg(r.caminho()), 404);
        if (r.metodo != "POST") {
            RespostaHttp naoPermitido = recusa(QStringLiteral("use POST para enviar um pedido."), 405);
            naoPermitido.cabecalhos.append(Cabecalho("Allow", "POST"));
            return naoPermitido;
        }
        QMutexLocker lock(&mutex);
        const std::optional<Conta> conta = contaBasica(r.cabecalho("Authorization"));
        if (!conta || usuario.isEmpty() || conta->usuario != usuario || conta->senha != senha) {
            RespostaHttp negado = recusa(QStringLiteral("usuário ou senha inválidos."), 401);
            negado.cabecalhos.append(Cabecalho("WWW-Authenticate", "Basic realm=\"rastreabilidade\""));
            return negado;
        }
        const QByteArray tipo = r.cabecalho("Content-Type");
        const QByteArray midia = tipo.split(';').first().trimmed().toLower();
        if (midia != "application/xml" && midia != "text/xml")
            return recusa(QStringLiteral("o pedido deve vir como application/xml (recebido \"%1\").")
                              .arg(QString::fromLatin1(tipo)),
                          415);
        QString documento;
        const QByteArray codificacao = charset(tipo);
        if (codificacao.isEmpty() || codificacao == "windows-1252" || codificacao == "cp1252")
            documento = platform::deWindows1252(r.corpo);
        else if (codificacao == "iso-8859-1" || codificacao == "latin1")
            documento = QString::fromLatin1(r.corpo);
        else if (codificacao == "utf-8")
            documento = QString::fromUtf8(r.corpo);
        else
            return recusa(QStringLiteral("codificação %1 não suportada.").arg(QString::fromLatin1(codificacao)), 415);

        // The HTTP charset rules the text; the declaration is read for its version only.
        static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml\\s+version=\"1\\.0\"[^>]*\\?>"));
        net::XmlElement pedido;
        try {
            pedido = net::parseXml(QString(documento).remove(declaracao).toUtf8());
        } catch (const net::XmlError& e) {
            return recusa(QStringLiteral("XML mal formado: ") + e.message(), 400);
        }
        const QString numero = pedido.childText(u"numeroPedido").trimmed();
        if (const auto roteirizada = recusas.constFind(numero); roteirizada != recusas.cend() && !numero.isEmpty())
            return recusa(*roteirizada, 422);
        if (const QString motivo = rastreabilidade::motivoRecusa(pedido); !motivo.isEmpty())
            return recusa(motivo, 422);

        const QString protocolo = QStringLiteral("ST%1").arg(proximoProtocolo++, 8, 10, QLatin1Char('0'));
        recebidos.append({numero, conta->usuario, r.corpo, documento, protocolo, QDateTime::currentDateTime()});
        return resposta(QStringLiteral("Pedido %1 recebido. Protocolo %2.").arg(numero, protocolo), 200);
    }
};

RastreabilidadeStandin::RastreabilidadeStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Rastreabilidade"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

RastreabilidadeStandin::~RastreabilidadeStandin()
{
    m_http->parar();
}

quint16 RastreabilidadeStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void RastreabilidadeStandin::parar()
{
    m_http->parar();
}

quint16 RastreabilidadeStandin::porta() const
{
    return m_http->porta();
}

QString RastreabilidadeStandin::urlServico() const
{
    return m_http->urlBase() + kCaminho;
}

ServidorHttpGravado& RastreabilidadeStandin::http()
{
    return *m_http;
}

void RastreabilidadeStandin::setConta(const QString& usuario, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
}

void RastreabilidadeStandin::semearDemo()
{
    setConta(QStringLiteral("frigodemo"), QStringLiteral("demo-safetrace"));
}

void RastreabilidadeStandin::recusarPedido(const QString& numero, const QString& motivo)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->recusas.insert(numero, motivo);
}

void RastreabilidadeStandin::limparRecusas()
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->recusas.clear();
}

QList<PedidoRastreabilidade> RastreabilidadeStandin::recebidos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->recebidos;
}

} // namespace standin
