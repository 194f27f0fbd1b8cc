// Every request the kit sends is checked against its official schema first: a request the
// authority would refuse with 215 raises, names the field in Portuguese, and never leaves.
#include "edoc_core/inutilizacao_edoc.h"
#include "kit/kit_fixture.h"
#include "platform/kit/erro_kit.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using PedidosEsquema = KitFixture;

// Both tests use this as an acceptable reason, so that a refusal is about the field under test and
// not about this text.
const QString kJustificativaPedido = QStringLiteral("Numeracao pulada por falha do sistema");

TEST_F(PedidosEsquema, ARequestItsSchemaRefusesNamesTheFieldAndIsNeverSent)
{
    const auto notas = nfe();
    const auto conhecimentos = cte();
    const auto manifestos = mdfe();
    // Each case pairs a call with the label its refusal must carry. The call is kept as a closure
    // so that it runs inside the try block of the loop and not while the table is built.
    const struct
    {
        const char* nome;
        std::function<QString()> pedido;
        QString campo;
    } casos[] = {
        {"consulta da NF-e", [&] { return notas->ConsultarNF(QStringLiteral("4124")); }, QStringLiteral("(Chave de acesso)")},
        {"recibo da NF-e", [&] { return notas->ConsultarRecibo(QStringLiteral("abc")); },
         QStringLiteral("(Número do recibo)")},
        {"inutilização da NF-e", [&] {
             // The "abc" in fifth place is the series, and the refusal has to single it out among
             // seven arguments.
             return notas->InutilizarNF(QStringLiteral("1"), QStringLiteral("24"), QStringLiteral("12345678000190"),
                                        QStringLiteral("55"), QStringLiteral("abc"), QStringLiteral("1"),
                                        QStringLiteral("2"), kJustificativaPedido);
         },
         QStringLiteral("(Série)")},
        {"consulta do CT-e", [&] { return conhecimentos->ConsultarCT(QStringLiteral("3524")); },
         QStringLiteral("(Chave de acesso)")},
        {"cancelamento do CT-e", [&] {
             return conhecimentos->CancelarCTEvento(amostra::kChaveCTe, QStringLiteral("abc"), kJustificativaPedido,
                                                    QStringLiteral("2024-03-05T14:07:00-03:00"), QStringLiteral("1"));
         },
         QStringLiteral("(Protocolo)")},
        {"consulta do MDF-e", [&] { return manifestos->ConsultarMDFe(QStringLiteral("3524")); },
         QStringLiteral("(Chave de acesso)")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            caso.pedido();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "the request went out";
        } catch (const kit::ErroKit& erro) {
            EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Falha no schema XML: elemento "))) << erro.message().toStdString();
            EXPECT_TRUE(erro.message().contains(caso.campo)) << erro.message().toStdString();
        }
    }
    // Checked once after all six cases: a request that reached the fake SEFAZ and raised only
    // afterwards would pass the catch above but show up here.
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos().isEmpty());
}

// The disabling dialogs check the typed range on the request it would become, before asking.
TEST(InutilizacaoEsquema, ARangeTheSchemaRefusesIsRefusedWithTheFieldsName)
{
    const struct
    {
        const char* serie;
        const char* inicial;
        const char* final_;
        // An empty text marks a range that must be accepted. Series "1" passes and "01" does not,
        // with the same numbers and reason, so the leading zero alone is enough for a refusal.
        QString campo;
    } casos[] = {
        {"abc", "1", "2", QStringLiteral("O Campo Série não é aceito pela SEFAZ: ")},
        {"01", "1", "2", QStringLiteral("O Campo Série não é aceito pela SEFAZ: ")},
        {"1", "1", "2", QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.serie);
        FaixaInutilizacao faixa;
        faixa.serie = QLatin1String(caso.serie);
        faixa.numeroInicial = QLatin1String(caso.inicial);
        faixa.numeroFinal = QLatin1String(caso.final_);
        faixa.motivo = kJustificativaPedido;
        const auto recusa = verificarFaixaInutilizacao(faixa);
        if (caso.campo.isEmpty()) {
            // The streamed message is evaluated only when the expectation fails, that is, when
            // there is a refusal to read.
            EXPECT_FALSE(recusa.has_value()) << recusa->mensagem.toStdString();
            continue;
        }
        // Must be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(recusa.has_value());
        EXPECT_TRUE(recusa->mensagem.startsWith(caso.campo)) << recusa->mensagem.toStdString();
        EXPECT_TRUE(recusa->aviso);
    }
}

} // namespace
