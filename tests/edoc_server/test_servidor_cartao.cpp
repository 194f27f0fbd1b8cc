// The card pre-authorisation check and capture of the selected notes, through a recording checkout.
#include "servidor_fixture.h"

#include "edoc_core/nfe/cartao_notas.h"
#include "edoc_core/pagamento_cartao.h"
#include "frame/U_MERVA.h"

namespace {

struct LogCartao : IExibirLog
{
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas << cor.name() + QLatin1Char('|') + texto; }
};

struct CheckoutGravado : ICheckoutCartao
{
    static inline QStringList chamadas;
    static inline QString respostaCaptura = QStringLiteral("OK");
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& pedido, QString&) override
    {
        chamadas << QStringLiteral("consulta ") + pedido;
        return QStringLiteral("OK");
    }
    QString CapturarTransacao(const QString& pedido, QString&) override
    {
        chamadas << QStringLiteral("captura ") + pedido;
        return respostaCaptura;
    }
};

} // namespace

class CartaoTest : public ServidorTest
{
protected:
    // Notes 601, 602 and 604 paid by card through orders 77, 78 and 79, whose newest
    // pre-authorisations are denied, charged back and one cent short.
    CartaoTest()
    {
        FabricaCheckoutCartao::registrar([] { return std::make_unique<CheckoutGravado>(); });
        CheckoutGravado::chamadas.clear();
        CheckoutGravado::respostaCaptura = QStringLiteral("OK");
        const QVariant cliente = valor(QStringLiteral("SELECT MIN(CODIGO_CLIENTE) FROM MERVA_FIN.CLIENTE"));
        exec(QStringLiteral("INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, "
                            "TIPO_INTEGRACAO_API) VALUES (9901, 'Cartão', 'CT', 1)"));
        const QList<std::tuple<int, int, int, double>> vendas{
            {601, 77, 3, 5000.0}, {602, 78, 9, 5000.0}, {604, 79, 2, 1000.0}};
        int linha = 9300;
        for (const auto& [nota, pedido, status, valorAutorizado] : vendas) {
            ++linha;
            exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, ID_ESPECIE_COBRANCA) "
                                "VALUES (:P, 2, 9901)"),
                 {{"P", pedido}});
            exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                "SEQUENCIAL_PEDIDO, CODIGO_CLIENTE) VALUES (:L, :N, :P, :C)"),
                 {{"L", linha}, {"N", nota}, {"P", pedido}, {"C", cliente}});
            exec(QStringLiteral("INSERT INTO MERVA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                                "SEQUENCIAL_PEDIDO, OPERACAO, DATA, VIGENCIA_AUTORIZACAO, VALOR, STATUS) "
                                "VALUES (:L, :P, 'F', SYSDATE, TO_DATE('31/12/2099', 'DD/MM/YYYY'), :V, :S)"),
                 {{"L", linha}, {"P", pedido}, {"V", valorAutorizado}, {"S", status}});
            InsereClausulaIn(1, nota);
        }
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', VALOR_TOTAL = 1000.01 "
                            "WHERE ID_NOTA_FISCAL = 604"));
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (601, 602)"));
    }
    ~CartaoTest() override
    {
        FabricaCheckoutCartao::registrar({});
        LimpaClausulaIn(1);
    }
    QString situacaoNota(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}})
            .toString();
    }
};

TEST_F(CartaoTest, AVerificacaoAntesDoEnvioDevolveAoProcessamentoCadaNotaRecusada)
{
    LogCartao log;
    consultarPreAutorizacoesCartao(log);
    EXPECT_EQ(CheckoutGravado::chamadas, (QStringList{"consulta 77", "consulta 78", "consulta 79"}));
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#ff0000|")),
              (QStringList{QStringLiteral("#ff0000|A Pré Autorização do Cartão de Crédito do Pedido 77 está com status "
                                          "(Negado)"),
                           QStringLiteral("#ff0000|A Pré Autorização do Cartão de Crédito do Pedido 78 está com status "
                                          "(Chargeback)"),
                           QStringLiteral("#ff0000|O Valor da Nota Fiscal (1.000,01) ultrapassa o valor Pré Autorizado "
                                          "no Cartão de Crédito (1.000,00)")}));
    for (const int nota : {601, 602, 604})
        EXPECT_EQ(situacaoNota(nota), QStringLiteral("P")) << nota;
}

TEST_F(CartaoTest, ACapturaSoTomaNotasAutorizadasEUmaRecusaNaoParaAsOutras)
{
    LogCartao log;
    capturarTransacoesCartao(log);
    EXPECT_TRUE(CheckoutGravado::chamadas.isEmpty());
    EXPECT_TRUE(log.linhas.isEmpty());

    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (601, 602)"));
    CheckoutGravado::respostaCaptura = QStringLiteral("Transação não encontrada");
    capturarTransacoesCartao(log);
    EXPECT_EQ(CheckoutGravado::chamadas, (QStringList{"captura 77", "captura 78"}));
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#ff0000|")).size(), 2);
    EXPECT_EQ(situacaoNota(601), QStringLiteral("P"));
    EXPECT_EQ(situacaoNota(602), QStringLiteral("P"));
}
