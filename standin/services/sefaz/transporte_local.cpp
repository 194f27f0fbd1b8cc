#include "standin/services/sefaz/transporte_local.h"

#include "platform/net/http_client.h"
#include "standin/services/sefaz/atendimento_sefaz.h"

#include <QLocale>

namespace standin::sefaz {

kit::RespostaSefaz TransporteLocal::postar(const kit::PedidoSefaz& pedido)
{
    const QString onde = net::HttpClient::describe(pedido.url);
    const RespostaHttp resposta = atender(m_sefaz, {pedido.url.path(), pedido.corpo, pedido.credenciais.certificado, pedido.tipoConteudo});
    switch (resposta.falha) {
    case Falha::Nenhuma: {
        QByteArray tipo;
        for (const Cabecalho& cabecalho : resposta.cabecalhos)
            if (cabecalho.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
                tipo = cabecalho.second;
        return {resposta.status, resposta.corpo, tipo};
    }
    case Falha::NuncaResponder:
        throw net::HttpError(net::HttpError::Kind::Timeout,
                             QStringLiteral("Tempo esgotado aguardando a resposta de %1 (%2 s).")
                                 .arg(onde, QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                .toString(pedido.tempoLimiteMs / 1000.0, 'f',
                                                          pedido.tempoLimiteMs % 1000 ? 1 : 0)));
    case Falha::DerrubarAntes:
    case Falha::DerrubarAposCabecalhos:
    case Falha::CorpoParcial:
        break;
    }
    throw net::HttpError(net::HttpError::Kind::Connection,
                         QStringLiteral("Falha de comunicação com %1: a conexão foi encerrada.").arg(onde));
}

SefazEmProcesso::SefazEmProcesso()
    : m_transporte(m_sefaz), m_uso(std::make_unique<kit::TransporteEmUso>(m_transporte))
{
}

SefazEmProcesso::~SefazEmProcesso() = default;

} // namespace standin::sefaz
