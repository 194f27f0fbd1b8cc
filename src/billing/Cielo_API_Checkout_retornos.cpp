// The card-checkout client's reading of the API's replies: what each one writes to the order and
// its card history, in one transaction of the checkout connection.

#include "billing/Cielo_API_Checkout.h"

#include "billing/CorvantaCheckout_API_Conn.h"
#include "billing/api_integracao.h"
#include "billing/cielo_checkout_registros.h"
#include "frame/conexao_propria.h"
#include "platform/db/database.h"

#include <QUrl>

namespace billing {
namespace {

using namespace checkout;

constexpr qint64 kValidadeSegundos = 360 * 60 * 60;

// The order's new situation and card situation and the history's operation for a status code;
// empty for the codes that record nothing.
struct Desfecho
{
    QString situacao;
    QString cartaoSituacao;
    QString operacao;
};

// A payment link is handed to customers: an https address only.
bool enderecoSeguro(const QString& endereco)
{
    const QUrl url(endereco, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void gravar(TCorvantaCheckoutConn& conexao, const TCieloCheckout::Pedido& pedido, const QString& oque,
            frame::EscritaPropria escrita)
{
    conexao.FDConnection().gravar(QStringLiteral("%1 do pedido %2").arg(oque).arg(pedido.sequencial), std::move(escrita));
}

void atualizarCartao(const QString& alias, double pedido, const QString& cartao)
{
    executarSql(alias,
                QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                {{QStringLiteral("CARTAO"), cartao}, {QStringLiteral("PEDIDO"), pedido}});
}

} // namespace

void TCieloCheckout::ProcessaRetornoLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido, const QString& retorno)
{
    const net::OrderedJson link = objetoDaResposta(retorno);
    const QString id = texto(link, QStringLiteral("id"));
    const QString endereco = texto(link, QStringLiteral("shortUrl"));
    if (!identificadorValido(id))
        throw platform::Error(QStringLiteral("O retorno da API não trouxe um ID Link válido: %1").arg(retorno.left(200)));
    if (!enderecoSeguro(endereco))
        throw platform::Error(
            QStringLiteral("O retorno da API não trouxe um link de pagamento https válido: %1").arg(endereco.left(200)));
    const QDateTime agora = relogio();
    QDateTime expiracao = dataIso(texto(link, QStringLiteral("expirationDate")));
    if (!expiracao.isValid())
        expiracao = agora.addSecs(kValidadeSegundos);

    LinhaHistorico linha;
    linha.sequencialPedido = pedido.sequencial;
    linha.operacao = QStringLiteral("A");
    linha.data = agora;
    linha.dataEvento = agora;
    linha.vigencia = expiracao;
    linha.valor = valorDeCentavos(texto(link, QStringLiteral("price")));
    linha.status = 1;
    linha.link = endereco;
    gravar(conexao, pedido, QStringLiteral("link de pagamento"), [=](db::Database& banco) {
        const QString alias = banco.databaseName();
        executarSql(alias,
                    QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ID_LINK = :ID_LINK, URL_LINK = :URL_LINK, "
                                   "SITUACAO = 'E', CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("ID_LINK"), id},
                     {QStringLiteral("URL_LINK"), endereco},
                     {QStringLiteral("PEDIDO"), linha.sequencialPedido}});
        inserirHistorico(alias, linha);
        executarSql(alias, QStringLiteral("BEGIN MERVA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:SEQUENCIAL_PEDIDO); END;"),
                    {{QStringLiteral("SEQUENCIAL_PEDIDO"), linha.sequencialPedido}});
    });
}

void TCieloCheckout::ProcessaRetornoExclusaoLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido)
{
    LinhaHistorico linha;
    linha.sequencialPedido = pedido.sequencial;
    linha.operacao = QStringLiteral("C");
    linha.data = relogio();
    linha.dataEvento = linha.data;
    linha.status = 5;
    gravar(conexao, pedido, QStringLiteral("exclusão do link"), [=](db::Database& banco) {
        executarSql(banco.databaseName(),
                    QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL, "
                                   "CARTAO_SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("PEDIDO"), linha.sequencialPedido}});
        inserirHistorico(banco.databaseName(), linha);
    });
}

void TCieloCheckout::ProcessaRetornoTransacao(TCorvantaCheckoutConn& conexao, const Pedido& pedido,
                                              const QString& retorno, bool captura)
{
    bool ok = false;
    const int status = texto(objetoDaResposta(retorno), QStringLiteral("status")).trimmed().toInt(&ok);
    // A reply without a transaction status confirms nothing.
    if (!ok || status < 1 || status > 8)
        throw platform::Error(
            QStringLiteral("O retorno da API não trouxe a situação da transação: %1").arg(retorno.left(200)));
    if (captura) {
        QString motivo;
        switch (status) {
        case 1:
        case 6: motivo = QStringLiteral("Transação em processamento"); break;
        case 3: motivo = QStringLiteral("Transação não autorizada"); break;
        case 4: motivo = QStringLiteral("Transação expirada"); break;
        case 5: motivo = QStringLiteral("Transação cancelada pelo logista"); break;
        case 8: motivo = QStringLiteral("Transação cancelada pelo cliente"); break;
        default: break;
        }
        if (!motivo.isEmpty())
            throw platform::Error(QStringLiteral("Erro ao capturar a transação: ") + motivo);
    }
    LinhaHistorico linha;
    linha.sequencialPedido = pedido.sequencial;
    linha.operacao = captura ? QStringLiteral("V") : QStringLiteral("C");
    linha.data = relogio();
    linha.dataEvento = linha.data;
    linha.valor = double(pedido.valorTotalNota) / 100.0;
    linha.status = status;
    const QString cartao = captura ? QStringLiteral("A") : QStringLiteral("C");
    gravar(conexao, pedido, captura ? QStringLiteral("captura") : QStringLiteral("cancelamento"),
           [=](db::Database& banco) {
               atualizarCartao(banco.databaseName(), linha.sequencialPedido, cartao);
               inserirHistorico(banco.databaseName(), linha);
           });
}

namespace {

Desfecho desfechoDoPagamento(int codigo, bool doLink)
{
    switch (codigo) {
    case 3: return {QStringLiteral("C"), QStringLiteral("R"), QStringLiteral("C")};
    case 4:
    case 5:
    case 8: return {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("C")};
    case 2:
    case 7:
        return {QStringLiteral("A"), QStringLiteral("A"), doLink ? QStringLiteral("P") : QStringLiteral("F")};
    default: return {};
    }
}

// The history row of a payment read in a reply: the order, the outcome's operation, now, the
// payment's creation and status code.
LinhaHistorico linhaDoPagamento(const TCieloCheckout::Pedido& pedido, const Desfecho& desfecho, int codigo,
                                const net::OrderedJson& pagamento, const QDateTime& agora)
{
    LinhaHistorico linha;
    linha.sequencialPedido = pedido.sequencial;
    linha.operacao = desfecho.operacao;
    linha.data = agora;
    linha.dataEvento = dataIso(texto(pagamento, QStringLiteral("createdDate")));
    linha.status = codigo;
    return linha;
}

} // namespace

void TCieloCheckout::ProcessaRetornoPagamentoOrderNumber(TCorvantaCheckoutConn& conexao, const Pedido& pedido,
                                                         const QString& retorno)
{
    const net::OrderedJson resposta = objetoDaResposta(retorno);
    const net::OrderedJson item = filho(filho(resposta, QStringLiteral("cart")), QStringLiteral("items"));
    const net::OrderedJson pagamento = filho(resposta, QStringLiteral("payment"));
    QString precoUnitario = texto(item, QStringLiteral("unitPrice"));
    if (precoUnitario.isEmpty())
        precoUnitario = QStringLiteral("0");
    const int codigo = RetornaCodigoStatus(texto(pagamento, QStringLiteral("status")));
    const Desfecho desfecho = desfechoDoPagamento(codigo, false);
    if (desfecho.operacao.isEmpty())
        return;

    LinhaHistorico linha = linhaDoPagamento(pedido, desfecho, codigo, pagamento, relogio());
    const QDateTime fim = dataIso(texto(pagamento, QStringLiteral("finishedDate")));
    linha.vigencia = fim.isValid() ? fim.addSecs(kValidadeSegundos) : QDateTime();
    linha.valor = valorDeCentavos(precoUnitario);
    linha.bandeira = texto(pagamento, QStringLiteral("brand"));
    linha.codigoAutorizacao = texto(pagamento, QStringLiteral("authorizationCode"));
    const QString cartao = desfecho.cartaoSituacao;
    const bool muda = pedido.cartaoSituacao != cartao;
    gravar(conexao, pedido, QStringLiteral("pagamento"), [=](db::Database& banco) {
        if (muda)
            atualizarCartao(banco.databaseName(), linha.sequencialPedido, cartao);
        inserirHistorico(banco.databaseName(), linha);
    });
}

void TCieloCheckout::ProcessaRetornoPagamentoIDLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido,
                                                    const QString& retorno)
{
    const net::OrderedJson resposta = objetoDaResposta(retorno);
    const net::OrderedJson ordem = filho(resposta, QStringLiteral("orders"));
    if (ordem.members().empty())
        return;
    const net::OrderedJson pagamento = filho(ordem, QStringLiteral("payment"));
    QString numero = texto(ordem, QStringLiteral("orderNumber")).trimmed();
    if (!numero.isEmpty() && !identificadorValido(numero))
        throw platform::Error(QStringLiteral("O retorno da API não trouxe um Order Number válido: %1").arg(numero.left(200)));
    if (numero.isEmpty())
        numero = pedido.orderNumber;
    const int codigo = RetornaCodigoStatus(texto(pagamento, QStringLiteral("status")));
    const Desfecho desfecho = desfechoDoPagamento(codigo, true);
    if (desfecho.operacao.isEmpty())
        return;

    LinhaHistorico linha = linhaDoPagamento(pedido, desfecho, codigo, pagamento, relogio());
    linha.vigencia = linha.data.addSecs(kValidadeSegundos);
    linha.valor = valorDeCentavos(texto(pagamento, QStringLiteral("price")));
    gravar(conexao, pedido, QStringLiteral("pagamento do link"), [=](db::Database& banco) {
        const QString alias = banco.databaseName();
        // The order's change goes unreplicated; the mode is switched off again whatever happens.
        executarSql(alias, QStringLiteral("BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"), {});
        try {
            executarSql(alias,
                        QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET ORDER_NUMBER_LINK = :NUMERO, SITUACAO = :SITUACAO, "
                                       "CARTAO_SITUACAO = :CARTAO, DATA_ALTERACAO = :AGORA "
                                       "WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                        {{QStringLiteral("NUMERO"), numero},
                         {QStringLiteral("SITUACAO"), desfecho.situacao},
                         {QStringLiteral("CARTAO"), desfecho.cartaoSituacao},
                         {QStringLiteral("AGORA"), linha.data},
                         {QStringLiteral("PEDIDO"), linha.sequencialPedido}});
            inserirHistorico(alias, linha);
        } catch (...) {
            executarSql(alias, QStringLiteral("BEGIN MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"), {});
            throw;
        }
        executarSql(alias, QStringLiteral("BEGIN MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"), {});
    });
}

} // namespace billing
