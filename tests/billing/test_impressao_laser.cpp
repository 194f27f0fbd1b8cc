// The print-only path of the slip form (its hidden "&Impressão" button): the slips of the notes'
// titles computed anew and handed straight to the printer or the preview, under the path's own
// filling rules.

#include "BolCobranca.h"
#include "billing/U_EdocImpressaoBoleto.h"
#include "boletos_fixture.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/output.h"

#include <QDate>
#include <QToolButton>
#include <memory>

namespace {

class ImpressaoLaserTest : public BoletosFixture
{
protected:
    ImpressaoLaserTest() { notasNaChave(9, {3}); }

    // Made on first use: it reads the configuration's methods when it is created.
    TF_eDocImpressaoBoleto& form()
    {
        if (!m_form) {
            m_form = std::make_unique<TF_eDocImpressaoBoleto>();
            m_form->boletos().exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
        }
        return *m_form;
    }

    QString textos(size_t documento) const
    {
        QStringList todos;
        const report::Document& d = impressos.documents().at(documento);
        for (int p = 0; p < d.pageCount(); ++p)
            todos << d.page(p).texts();
        return todos.join(QLatin1Char('|'));
    }

    report::PrintCapture impressos;

private:
    std::unique_ptr<TF_eDocImpressaoBoleto> m_form;
};

TEST_F(ImpressaoLaserTest, EveryTitleOfTheNotesIsComputedAnewAndPrintedWithoutStorageOrMail)
{
    for (int vez = 1; vez <= 2; ++vez) {
        form().B_ImpressaoLaser->click();
        EXPECT_EQ(impressos.documents().size(), size_t(3 * vez));
    }
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(textos(0).contains(QStringLiteral("TERMINAL PAGADOR S.A.")));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO")), 0);
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(form().boletos().V_ObservacaoBoleto.isEmpty());

    // Imprimir 0: each slip in the preview instead.
    ui::ScriptedModals modals;
    for (int i = 0; i < 3; ++i)
        modals.answer(int(QDialog::Accepted));
    form().boletos().Imprimir = 0;
    form().B_ImpressaoLaserClick();
    EXPECT_EQ(modals.records().size(), 3u);
    EXPECT_EQ(impressos.documents().size(), 6u);
}

struct CasoDiferenca
{
    const char* nome;
    QStringList preparo;
    QStringList linhasGeracao;  // the generation run's instruction lines
    QStringList linhasImpressao; // the print-only path's
    const char* impresso;        // a line the printed slip shows besides them
};

class DiferencasDaImpressao : public ImpressaoLaserTest, public ::testing::WithParamInterface<CasoDiferenca>
{
};

TEST_P(DiferencasDaImpressao, FillTheTitleAsThePathsRulesSay)
{
    const CasoDiferenca& caso = GetParam();
    exec(QStringLiteral("DELETE FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER <> 9001"));
    for (const QString& sql : caso.preparo)
        exec(sql);
    billing::GeracaoBoleto& g = form().boletos();

    notasNaChave(10, {9001});
    g.Faturamento = 1;
    ASSERT_TRUE(g.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false,
                              false, false));
    EXPECT_EQ(g.BolBoleto().Instrucoes, caso.linhasGeracao);

    form().B_ImpressaoLaserClick();
    EXPECT_EQ(g.BolBoleto().Instrucoes, caso.linhasImpressao);
    ASSERT_EQ(impressos.documents().size(), 1u);
    const QString impresso = textos(0);
    for (const QString& linha : caso.linhasImpressao)
        EXPECT_TRUE(impresso.contains(linha)) << linha.toStdString();
    EXPECT_TRUE(impresso.contains(QString::fromUtf8(caso.impresso))) << impresso.toStdString();
}

const QString kObservacao = QStringLiteral("Primeira frase. Segunda frase. Terceira frase.");
const QString kCnpj = QStringLiteral("C.N.P.J./CEDENTE - 47.382.915/0001-72");
const QString kBranco = QStringLiteral("  ");

INSTANTIATE_TEST_SUITE_P(
    Tabela, DiferencasDaImpressao,
    ::testing::Values(
        CasoDiferenca{"MetodoBSemLinhaDeProtesto",
                      {QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CALCULO_FATURAMENTO = 'METODO_B'")},
                      {kBranco, kObservacao, kBranco, QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO"),
                       kBranco, kCnpj, kBranco, QStringLiteral("(531/12) (NF: 1236)")},
                      {kBranco, kObservacao, kBranco, kCnpj, kBranco, QStringLiteral("(531/12) (NF: 1236)")},
                      "C.N.P.J./CEDENTE"},
        // Bank 1 included, the protest line before the payment-order one.
        CasoDiferenca{"MetodoEParaTodoBanco",
                      {QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CALCULO_FATURAMENTO = 'METODO_E'"),
                       QStringLiteral("UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = NULL")},
                      {},
                      {QStringLiteral("Apos o vencimento cobrar 2%"),
                       QStringLiteral("Sujeito a protesto apos 03 dias do vencimento"),
                       QStringLiteral("***Ordem de pagamento nao quita o boleto***")},
                      "Ordem de pagamento"},
        // The rebate goes on the slip as the engine's standard line.
        CasoDiferenca{"MetodoCAbatimentoNaLinhaPadrao",
                      {QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CALCULO_FATURAMENTO = 'METODO_C'"),
                       QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, "
                                      "OBSERVACAO_BOLETO = 'Pagável em qualquer banco.', GERAR_OBS_PADRAO_VARIAVEIS = 1 "
                                      "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"),
                       QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET DESCONTO = 1, DATA_DESCONTO = NULL, "
                                      "DATA_VENCIMENTO = DATE '2025-03-10' WHERE SEQUENCIAL_TITULO_RECEBER = 9001")},
                      {kBranco, QStringLiteral("Pagável em qualquer banco.")},
                      {kBranco, QStringLiteral("Pagável em qualquer banco.")},
                      "Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025"}),
    [](const ::testing::TestParamInfo<CasoDiferenca>& info) { return std::string(info.param.nome); });

TEST_F(ImpressaoLaserTest, AnInvalidNossoNumeroStopsThePathAfterTheSlipsBeforeIt)
{
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '000' "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 9002"));
    try {
        form().B_ImpressaoLaserClick();
        ADD_FAILURE() << "no stop";
    } catch (const std::exception& e) {
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Nosso Número em branco ou Inválido (000)!"));
    }
    EXPECT_EQ(impressos.documents().size(), 1u);
}

TEST_F(ImpressaoLaserTest, TheAvulsaTextServesOnlyWhileTheServerManagerShowsItsNfePage)
{
    const auto texto = [this] { return form().boletos().Q_Impressao_Boleto_Laser->sqlText(); };
    form().B_ImpressaoLaserClick();
    EXPECT_TRUE(texto().contains(QStringLiteral("PRG# 9071")));
    EXPECT_TRUE(texto().endsWith(QStringLiteral(" ORDER BY t.nota_saida ")));
    {
        GerenciadorServidorGravado gerenciador;
        gerenciador.mostrando = false;
        gerenciador.nfse = true;
        form().B_ImpressaoLaserClick();
        EXPECT_TRUE(texto().contains(QStringLiteral("PRG# 9071")));
        gerenciador.nfe = true;
        form().B_ImpressaoLaserClick();
        EXPECT_TRUE(texto().contains(QStringLiteral("PRG# 9074")));
    }
    EXPECT_EQ(impressos.documents().size(), 9u);
}

TEST_F(ImpressaoLaserTest, TheRunsStopsApplyRaisedFromTheReceivablesScreenOrShown)
{
    // The bank is checked whatever the supplier-pay code says.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL, SUPPLIER_CODIGO_AUTORIZACAO = "
                        "'AUT1' WHERE SEQUENCIAL_TITULO_RECEBER = 9001"));
    const QString mensagem = QStringLiteral("O título referente a nota 1236 não esta relacionado a nenhum banco!");
    form().boletos().ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        form().B_ImpressaoLaserClick();
        ADD_FAILURE() << "no stop";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), mensagem);
    }
    form().boletos().ImpressaoBoletoPelaTelaTituloReceber = false;
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(form().B_ImpressaoLaserClick(), platform::Abort);
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("erro: ") + mensagem});
    EXPECT_TRUE(impressos.documents().empty());
}

} // namespace
