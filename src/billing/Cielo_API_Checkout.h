#pragma once

#include "edoc_core/pagamento_cartao.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

namespace billing {

class TCorvantaCheckoutConn;

// Card payments of sales orders (MERVA_VEN.PEDIDO) through the Cielo checkout: the order's payment
// link created, updated, read and removed, its payment queried, its pre-authorised transaction
// captured or voided. The API is the one of the register that the order's collection kind names
// (TIPO_INTEGRACAO_API 1); each operation is its resource of the same name, sent through a
// checkout connection of its own (TCorvantaCheckoutConn) with the API's bearer token. Outcomes go
// to the order's card columns and its card history (MERVA_VEN.HISTORICO_TRANSACAO_CARTAO), written
// on that connection.
//
// Each operation takes the order's sequence number as text, answers "OK" or the failure's text
// (an API failure as its error object) and hands the API's reply back in AJsonRetorno. An
// operation whose resource the API does not have sends nothing; the steps that need a reply then
// answer "Retorno da API vazio. Por favor verifique.", the link removal clears the link here.
class TCieloCheckout : public QObject, public ICheckoutCartao
{
public:
    explicit TCieloCheckout(QObject* owner = nullptr);
    ~TCieloCheckout() override;

    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno) override;
    QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno) override;
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

    // Runs the operation of that name; false when there is none.
    bool executarPorNome(const QString& operacao, const QString& AIdPedido, QString& resultado,
                         QString& AJsonRetorno);

    // When the API's token has expired (or none has an expiry) and the API has a resource "Token":
    // a new token by basic authentication, stored with its expiry in the register and used by the
    // connection's next calls. When that fails: the failure logged under the resource "Token" with
    // its cause (never the reply, which would hold a token), and "Falha ao gerar novo token. " with
    // the cause raised.
    void ValidaToken(TCorvantaCheckoutConn& conexao, const QString& AIdAPI);

    // The value of the first key named `value` (case-insensitive) met depth first, going into
    // nested objects and into the first element of arrays; empty when absent or not JSON.
    static QString getCamposJsonString(const QString& json, const QString& value);
    // The code of a payment status word (upper case compared): 1 pending, 2 paid, 3 denied,
    // 4 expired, 5 cancelled or voided, 6 not finished, 7 authorised, 8 chargeback, 0 otherwise.
    static int RetornaCodigoStatus(const QString& status);
    // Whether the order's latest link validity (its delivery date where a link row has none) is
    // not before the database's date and time; false without a link row.
    bool AutorizacaoVigente(TCorvantaCheckoutConn& conexao, double sequencialPedido);

    // The client's clock; tests set it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    enum class Operacao {
        CriarLinkPagamento,
        AtualizarLinkPagamento,
        ConsultarLinkPagamento,
        ExcluirLinkPagamento,
        ConsultarPagamentoIDLink,
        ConsultarPagamentoCheckoutOrderNumber,
        CapturarTransacao,
        CancelarTransacao,
    };

    // The order as the operations read it; amounts in cents, weight in grams.
    struct Pedido
    {
        double sequencial = 0;
        QString numero;
        QString idLink;
        QString orderNumber;
        QString situacao;
        QString cartaoSituacao;
        int tipoIntegracaoApi = 0;
        QString idApi;
        qint64 valorTotal = 0;     // the pre-authorisation's amount
        qint64 peso = 0;
        qint64 valorEnviado = 0;   // of the latest card-history row
        qint64 valorTotalNota = 0; // the order's receivable titles, else the amount sent
        QString descricaoProdutos;
    };

private:
    QString executar(Operacao operacao, const QString& AIdPedido, QString& AJsonRetorno);
    Pedido lerPedido(TCorvantaCheckoutConn& conexao, double sequencial);
    void ProcessaRetornoLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido, const QString& retorno);
    void ProcessaRetornoExclusaoLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido);
    void ProcessaRetornoTransacao(TCorvantaCheckoutConn& conexao, const Pedido& pedido, const QString& retorno,
                                  bool captura);
    void ProcessaRetornoPagamentoOrderNumber(TCorvantaCheckoutConn& conexao, const Pedido& pedido,
                                             const QString& retorno);
    void ProcessaRetornoPagamentoIDLink(TCorvantaCheckoutConn& conexao, const Pedido& pedido, const QString& retorno);
};

} // namespace billing
