#include "platform/kit/cliente_sefaz.h"

#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/operacao_kit.h"
#include "platform/net/http_client.h"
#include "platform/net/http_session.h"

#include <QCryptographicHash>

namespace kit {

namespace {

std::unique_ptr<net::HttpSession> novaConexao(const PedidoSefaz& pedido)
{
    net::HttpSession::Settings ajustes;
    ajustes.timeoutMs = pedido.tempoLimiteMs;
    ajustes.maxReplyBytes = pedido.limiteResposta;
    ajustes.caCertificates = pedido.autoridades;
    ajustes.clientCertificate = pedido.credenciais.certificado;
    ajustes.clientKey = pedido.credenciais.chave;
    return std::make_unique<net::HttpSession>(ajustes);
}

// What a kept connection must share with a request to carry it: the server, the certificate it
// authenticates with, the authorities it trusts and the client's limits.
QByteArray destinoDoPedido(const PedidoSefaz& pedido)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pedido.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded());
    hash.addData(pedido.credenciais.certificado.toDer());
    for (const QSslCertificate& autoridade : pedido.autoridades)
        hash.addData(autoridade.toDer());
    hash.addData(QByteArray::number(pedido.tempoLimiteMs) + ':' + QByteArray::number(pedido.limiteResposta));
    return hash.result();
}

// HTTPS with the company's certificate, on the calling thread. Within an operation (operacao_kit.h)
// the connection is kept for its following requests with the same credentials and closed when the
// operation ends, or at once after a failed exchange; outside any, a connection per call, so no
// connection outlives the credentials it was made with.
class TransporteHttps final : public TransporteSefaz
{
public:
    RespostaSefaz postar(const PedidoSefaz& pedido) override
    {
        OperacaoKit* operacao = OperacaoKit::atual();
        if (!operacao) {
            const net::HttpReply resposta = novaConexao(pedido)->post(pedido.url, pedido.corpo, pedido.tipoConteudo);
            return {resposta.status, resposta.body, resposta.header("Content-Type")};
        }
        const QByteArray destino = destinoDoPedido(pedido);
        net::HttpSession* conexao = operacao->conexao(destino);
        if (!conexao)
            conexao = &operacao->manterConexao(destino, novaConexao(pedido));
        try {
            const net::HttpReply resposta = conexao->post(pedido.url, pedido.corpo, pedido.tipoConteudo);
            return {resposta.status, resposta.body, resposta.header("Content-Type")};
        } catch (...) {
            operacao->descartarConexao();
            throw;
        }
    }
};

TransporteSefaz* transporteEmUso = nullptr;

} // namespace

TransporteSefaz& transporteHttps()
{
    static TransporteHttps https;
    return https;
}

TransporteSefaz& transporteSefaz()
{
    return transporteEmUso ? *transporteEmUso : transporteHttps();
}

TransporteEmUso::TransporteEmUso(TransporteSefaz& transporte) : m_anterior(transporteEmUso)
{
    transporteEmUso = &transporte;
}

TransporteEmUso::~TransporteEmUso()
{
    transporteEmUso = m_anterior;
}

QString FalhaSefaz::textoExcecao() const
{
    QString texto = message();
    // The field separator of the EXCEPTION text must not appear inside the message.
    texto.replace(QLatin1Char('|'), QLatin1Char('/'));
    return (m_certificado ? QStringLiteral("EXCEPTION|ErroCertificado|") : QStringLiteral("EXCEPTION|ErroComunicacao|")) +
           texto;
}

QString chamarSefaz(const ServicoSefaz& servico, const QUrl& url, int cUF, const QString& mensagem,
                    const CredenciaisTls& credenciais, const ConexaoSefaz& conexao)
{
    PedidoSefaz pedido;
    pedido.url = url;
    pedido.corpo = montarEnvelope(servico, cUF, mensagem);
    pedido.tipoConteudo = tipoConteudoSoap(servico);
    pedido.credenciais = credenciais;
    pedido.autoridades = conexao.autoridades;
    pedido.tempoLimiteMs = conexao.tempoLimiteMs;
    pedido.limiteResposta = kLimiteResposta;

    const QString onde = net::HttpClient::describe(url);
    RespostaSefaz resposta;
    try {
        resposta = transporteSefaz().postar(pedido);
    } catch (const net::HttpError& erro) {
        throw FalhaSefaz(QStringLiteral("SEFAZ (%1): %2").arg(servico.nome, erro.message()),
                         erro.kind() == net::HttpError::Kind::Tls);
    }
    ConteudoEnvelope conteudo;
    try {
        conteudo = lerEnvelope(resposta.corpo, kLimiteResposta, kProfundidadeMaximaResposta, resposta.tipoConteudo);
    } catch (const platform::Error& erro) {
        if (resposta.status >= 400)
            throw FalhaSefaz(QStringLiteral("SEFAZ (%1): %2 respondeu HTTP %3.").arg(servico.nome, onde).arg(resposta.status));
        throw FalhaSefaz(QStringLiteral("SEFAZ (%1): resposta inválida de %2: %3").arg(servico.nome, onde, erro.message()));
    }
    if (conteudo.falha)
        throw FalhaSefaz(QStringLiteral("SEFAZ (%1): o serviço respondeu com uma falha SOAP: %2")
                             .arg(servico.nome,
                                  conteudo.motivoFalha.isEmpty() ? conteudo.codigoFalha : conteudo.motivoFalha));
    if (resposta.status >= 400)
        throw FalhaSefaz(QStringLiteral("SEFAZ (%1): %2 respondeu HTTP %3.").arg(servico.nome, onde).arg(resposta.status));
    const QString documento = conteudo.documentoEmTexto ? QString() : conteudo.documento;
    if (documento.isEmpty())
        throw FalhaSefaz(QStringLiteral("SEFAZ (%1): a resposta de %2 não traz o documento de retorno.").arg(servico.nome, onde));
    return documento;
}

} // namespace kit
