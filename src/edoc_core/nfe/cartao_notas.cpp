#include "edoc_core/nfe/cartao_notas.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/pagamento_cartao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QLocale>
#include <functional>
#include <memory>

namespace {

// The card-paid notes of the selection; `:SOMENTE_AUTORIZADAS` 1 keeps the authorised ones.
const QString kSqlVendasCartao = QStringLiteral(
    "SELECT /*PRG#5094*/ DISTINCT N.ID_NOTA_FISCAL, N.ESPECIE || ' ' || N.NUMERO_DOCUMENTO DOCUMENTO, "
    "NS.SEQUENCIAL_PEDIDO, EC.TIPO_INTEGRACAO_API, N.VALOR_TOTAL "
    "FROM MERVA_VEN.PEDIDO P "
    "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
    "JOIN MERVA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
    "WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM MERVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "AND (:SOMENTE_AUTORIZADAS = 0 OR N.SITUACAO = 'A') "
    "AND EC.TIPO = 'CT' AND EC.TIPO_INTEGRACAO_API = 1 "
    "ORDER BY N.ID_NOTA_FISCAL, NS.SEQUENCIAL_PEDIDO");

const QString kSqlHistorico = QStringLiteral(
    "SELECT /*PRG#5095*/ H.VIGENCIA_AUTORIZACAO, H.VALOR, H.STATUS, "
    "DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado', 6, 'Não Finalizado', "
    "7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS "
    "FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO H "
    "WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND H.OPERACAO = 'F' "
    "ORDER BY H.DATA DESC, H.ID_HISTORICO_TRANSACAO_CARTAO DESC");

void setarNotaCartaoProcessamento(double id_nota_fiscal)
{
    db::Query q;
    q.setSqlText(QStringLiteral("BEGIN UPDATE /*PRG#5096*/ MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', "
                                "USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL; COMMIT; END;"));
    q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    q.execSql();
}

QString valorBr(double valor)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', 2);
}

// Each card-paid note of the selection through `passo`; a failure puts the note back in process
// and is logged in red.
void percorrerVendasCartao(IExibirLog& log, bool somenteAutorizadas,
                           const std::function<void(ICheckoutCartao&, const db::DataSet& venda)>& passo)
{
    db::Query vendas;
    vendas.setSqlText(kSqlVendasCartao);
    vendas.paramByName(QStringLiteral("SOMENTE_AUTORIZADAS")).setAsInteger(somenteAutorizadas ? 1 : 0);
    vendas.open();
    if (vendas.isEmpty())
        return;
    const std::unique_ptr<ICheckoutCartao> cliente = FabricaCheckoutCartao::criar();
    if (!cliente)
        throw platform::Error(QStringLiteral("O pagamento por cartão não está disponível nesta instalação."));
    for (vendas.first(); !vendas.eof(); vendas.next()) {
        try {
            passo(*cliente, vendas);
        } catch (const std::exception& e) {
            setarNotaCartaoProcessamento(vendas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
            log.exibirLog(TraduzMensagem(platform::messageOf(e)), edoc::cor::falha());
        }
    }
}

} // namespace

void consultarPreAutorizacoesCartao(IExibirLog& log)
{
    percorrerVendasCartao(log, false, [&](ICheckoutCartao& cliente, const db::DataSet& venda) {
        const QString pedido = venda.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asString();
        log.exibirLog(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") +
                      venda.fieldByName(QStringLiteral("DOCUMENTO")).asString());
        QString json;
        const QString resultado = cliente.ConsultarPagamentoCheckoutOrderNumber(pedido, json);
        if (resultado != QLatin1String("OK"))
            throw platform::Error(resultado);
        db::Query historico;
        historico.setSqlText(kSqlHistorico);
        historico.paramByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(venda.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat());
        historico.open();
        const QString inicio = QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + pedido;
        const db::Field& vigencia = historico.fieldByName(QStringLiteral("VIGENCIA_AUTORIZACAO"));
        // No pre-authorisation at all counts as one that has expired.
        if (historico.isEmpty() || vigencia.isNull() || BuscaDataHoraServidor() > vigencia.asDateTime())
            throw platform::Error(inicio + QStringLiteral(" expirou!"));
        const int status = int(historico.fieldByName(QStringLiteral("STATUS")).asInteger());
        if (status != 2 && status != 7)
            throw platform::Error(inicio + QStringLiteral(" está com status (") +
                                  historico.fieldByName(QStringLiteral("DESCRICAO_STATUS")).asString() + QLatin1Char(')'));
        // Compared in cents: amounts read as binary fractions must not differ by their last bits.
        const double total = venda.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
        const double autorizado = historico.fieldByName(QStringLiteral("VALOR")).asFloat();
        if (qRound64(total * 100) > qRound64(autorizado * 100))
            throw platform::Error(QStringLiteral("O Valor da Nota Fiscal (") + valorBr(total) +
                                  QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") +
                                  valorBr(autorizado) + QLatin1Char(')'));
    });
}

void capturarTransacoesCartao(IExibirLog& log)
{
    percorrerVendasCartao(log, true, [&](ICheckoutCartao& cliente, const db::DataSet& venda) {
        log.exibirLog(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") +
                      venda.fieldByName(QStringLiteral("DOCUMENTO")).asString());
        QString json;
        const QString resultado =
            cliente.CapturarTransacao(venda.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asString(), json);
        if (resultado != QLatin1String("OK"))
            throw platform::Error(resultado);
        log.exibirLog(QStringLiteral("Integração Vendas Cartão - Transação OK"), edoc::cor::sucesso());
    });
}
