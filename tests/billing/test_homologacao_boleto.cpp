// The audit of approved slip configurations, as the receivables screen's runs meet it: the key
// written while an account is in homologation, the divergences of an approved one, and their
// report.

#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/U_ValidacaoHomologacaoBoleto.h"
#include "billing/geracao_boleto.h"
#include "boletos_fixture.h"
#include "forms/U_Preview.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"

#include <QDate>

namespace {

using billing::ChaveDivergencia;

const QString kChaveInvalida = QStringLiteral(
    "Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!");

class HomologacaoTest : public BoletosFixture
{
protected:
    HomologacaoTest()
    {
        geracao.exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
        geracao.exibeDivergenciasHomologacao = [this](const ChaveDivergencia& c) { relatorios.push_back(c); };
        geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    }

    // The receivables screen asks for the title's slip; the message it raised, empty when none.
    QString gera(billing::GeracaoBoleto& g, int titulo)
    {
        notasNaChave(10, {titulo});
        try {
            g.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false,
                          false, false);
        } catch (const platform::Error& e) {
            return e.message();
        }
        return {};
    }
    QString gera(int titulo) { return gera(geracao, titulo); }

    // Account 1 with collection kind 1 (title 9001) under the audit, in homologation.
    void contaEmHomologacao(const char* homologado = "NULL", const char* versao = "NULL")
    {
        exec(QStringLiteral("INSERT INTO MERVA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, "
                            "SEQUENCIAL_CONTA_CORRENTE, HOMOLOGADO, VERSAO_CHAVE_BOLETO) VALUES (1, 1, 1, %1, %2)")
                 .arg(QString::fromLatin1(homologado), QString::fromLatin1(versao)));
    }

    // The key of title 9001's slip as it is now, written by a slip in homologation; then approved.
    void contaAprovadaComAChaveAtual()
    {
        contaEmHomologacao();
        dialogs.answer(ui::Button::Ok);
        ASSERT_EQ(gera(9001), QString());
        exec(QStringLiteral("DELETE FROM MERVA_FIN.TITULO_RECEBER_BOLETO"));
        exec(QStringLiteral("DELETE FROM MERVA_FIN.HISTORICO_HOMOLOGACAO"));
        exec(QStringLiteral("UPDATE MERVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1"));
        m_dialogosAntes = dialogs.records().size();
    }

    QString chaveRestaurada()
    {
        return CriptografaTexto(
            QStringLiteral("D"),
            valor(QStringLiteral("SELECT CHAVE_BOLETO FROM MERVA_FIN.HOMOLOGACAO_BOLETO")).toString(), QString());
    }

    // The dialogs since the key was written: "kind [caption] text".
    QStringList dialogosNovos() const
    {
        QStringList textos;
        for (size_t i = m_dialogosAntes; i < dialogs.records().size(); ++i) {
            const auto& r = dialogs.records()[i];
            textos << tipoDialogo(r.kind) + QStringLiteral(" [") + r.caption + QStringLiteral("] ") + r.text;
        }
        return textos;
    }

    QList<QVariantList> divergencias()
    {
        return linhas(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO "
                                     "FROM MERVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY 1, 2"));
    }

    billing::GeracaoBoleto geracao;
    std::vector<ChaveDivergencia> relatorios;
    size_t m_dialogosAntes = 0;
};

const QString kAvisoHomologacao =
    QStringLiteral("aviso [.:: Advertência ::.] ATENÇÃO! Conta Corrente em Homologação!");

TEST_F(HomologacaoTest, AnAccountWithoutRowIsNeverAuditedAndOneInHomologationWritesItsKeyOnEverySlip)
{
    ASSERT_EQ(gera(9001), QString());
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.HISTORICO_HOMOLOGACAO")), 0);

    exec(QStringLiteral("DELETE FROM MERVA_FIN.TITULO_RECEBER_BOLETO"));
    contaEmHomologacao();
    for (int vez = 1; vez <= 2; ++vez) {
        dialogs.answer(ui::Button::Ok);
        ASSERT_EQ(gera(9001), QString());
        exec(QStringLiteral("DELETE FROM MERVA_FIN.TITULO_RECEBER_BOLETO"));
        EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.HISTORICO_HOMOLOGACAO")), vez);
    }
    EXPECT_EQ(dialogosNovos(), (QStringList{kAvisoHomologacao, kAvisoHomologacao}));
    EXPECT_EQ(valor(QStringLiteral("SELECT HOMOLOGADO || '|' || VERSAO_CHAVE_BOLETO || '|' || USUARIO_CHAVE_BOLETO "
                                   "FROM MERVA_FIN.HOMOLOGACAO_BOLETO"))
                  .toString(),
              QStringLiteral("0|1|MERVA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SEQUENCIAL_CONTA_CORRENTE || '|' || ID_ESPECIE_COBRANCA || '|' || TIPO || "
                                   "'|' || SEQUENCIAL_TITULO_RECEBER || '|' || USUARIO FROM "
                                   "MERVA_FIN.HISTORICO_HOMOLOGACAO WHERE ID_HISTORICO_HOMOLOGACAO = 2"))
                  .toString(),
              QStringLiteral("1|1|B|9001|MERVA"));

    // The key is stored scrambled: the 58 values, the raw observation among them.
    const QString chave = valor(QStringLiteral("SELECT CHAVE_BOLETO FROM MERVA_FIN.HOMOLOGACAO_BOLETO")).toString();
    EXPECT_FALSE(chave.contains(QStringLiteral("Primeira")));
    const QStringList campos = SeparaTexto(chaveRestaurada(), QStringLiteral("|"));
    ASSERT_EQ(campos.size(), 58);
    EXPECT_EQ(billing::RotulosChaveHomologacao().size(), 58);
    EXPECT_EQ(campos.at(42), QStringLiteral("Primeira frase. Segunda frase. Terceira frase."));
    EXPECT_EQ(campos.at(46), QStringLiteral("1234"));     // the default agency
    EXPECT_EQ(campos.at(52), QStringLiteral("1"));        // rebates go on the slip
    EXPECT_EQ(campos.at(55), QStringLiteral("1234567"));  // the slip prefix
}

struct CasoAprovada
{
    const char* nome;
    const char* alteracao;
    QList<QStringList> divergencias; // field, old text, new text
    QStringList dialogos;
};

class ContaAprovada : public HomologacaoTest, public ::testing::WithParamInterface<CasoAprovada>
{
};

TEST_P(ContaAprovada, ComparesEverySlipWithTheKeyAndADivergenceStopsItsTitle)
{
    const CasoAprovada& caso = GetParam();
    contaAprovadaComAChaveAtual();
    exec(QString::fromUtf8(caso.alteracao));
    if (QLatin1String(caso.nome) == QLatin1String("ChaveComUmCampoAMenos")) {
        QStringList campos = chaveRestaurada().split(QLatin1Char('|'));
        campos.removeLast();
        exec(QStringLiteral("UPDATE MERVA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :C"),
             parametrosSql({{"C", CriptografaTexto(QStringLiteral("E"), campos.join(QLatin1Char('|')), QString())}}));
    }
    for (int i = 0; i < caso.dialogos.size(); ++i)
        dialogs.answer(ui::Button::Ok);

    const bool diverge = !caso.divergencias.isEmpty();
    EXPECT_EQ(gera(9001), diverge ? kChaveInvalida : QString());
    QList<QVariantList> esperadas;
    for (const QStringList& d : caso.divergencias)
        esperadas << QVariantList{9001, d.at(0), d.at(1), d.at(2)};
    EXPECT_EQ(divergencias(), esperadas);
    EXPECT_EQ(dialogosNovos(), caso.dialogos);
    EXPECT_EQ(geracao.VDivergenciaHomologacao, diverge);
    EXPECT_EQ(billing::ExisteDivergenciaHomologacao({1, 1, 9001}), diverge);
    // A divergent title gets no slip, and its divergences are previewed.
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), diverge ? 0 : 1);
    ASSERT_EQ(relatorios.size(), diverge ? 1u : 0u);
    if (diverge) {
        EXPECT_EQ(relatorios.front().titulo, 9001);
    }
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.HISTORICO_HOMOLOGACAO")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ContaAprovada,
    ::testing::Values(
        CasoAprovada{"NadaAlterado", "SELECT 1 FROM DUAL", {}, {}},
        CasoAprovada{"UmValorAlterado", "UPDATE MERVA_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1",
                     {{QStringLiteral("Multa"), QStringLiteral("2"), QStringLiteral("3")}},
                     {}},
        CasoAprovada{"ObservacaoAlterada",
                     "UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Outra frase.' WHERE CODIGO_BANCO = 1",
                     {{QStringLiteral("Observação"), QStringLiteral("Primeira frase. Segunda frase. Terceira frase."),
                       QStringLiteral("Outra frase.")}},
                     {}},
        CasoAprovada{"ChaveComUmCampoAMenos",
                     "SELECT 1 FROM DUAL",
                     {{QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"), QStringLiteral("56"),
                       QStringLiteral("57")}},
                     {QStringLiteral("aviso [.:: Erro ::.] Houve Alteração na quantidade de registro que compõem a "
                                     "chave de homologação!")}},
        // Another key layout is not compared.
        CasoAprovada{"OutraVersaoDaChave",
                     "UPDATE MERVA_FIN.HOMOLOGACAO_BOLETO SET VERSAO_CHAVE_BOLETO = 2, CHAVE_BOLETO = 'ABCD'",
                     {},
                     {}}),
    [](const ::testing::TestParamInfo<CasoAprovada>& info) { return std::string(info.param.nome); });

TEST_F(HomologacaoTest, AnotherKeyLayoutInHomologationStoresAnEmptyKey)
{
    contaEmHomologacao("0", "2");
    exec(QStringLiteral("UPDATE MERVA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = 'ABCD'"));
    dialogs.answer(ui::Button::Ok);
    ASSERT_EQ(gera(9001), QString());
    EXPECT_EQ(dialogosNovos(), QStringList{kAvisoHomologacao});
    EXPECT_EQ(valor(QStringLiteral("SELECT NVL(CHAVE_BOLETO, 'vazia') || '|' || HOMOLOGADO || '|' || "
                                   "VERSAO_CHAVE_BOLETO FROM MERVA_FIN.HOMOLOGACAO_BOLETO"))
                  .toString(),
              QStringLiteral("vazia|0|2"));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.HISTORICO_HOMOLOGACAO")), 1);
}

TEST_F(HomologacaoTest, TwoDesktopsAuditingAtOnceKeepTheirOwnTitlesDivergences)
{
    // Title 9004 on the same account and collection kind as 9001.
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, EMPRESA_LOCAL, "
        "NUMERO_TITULO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, "
        "CODIGO_BANCO, VALOR, VALOR_RECEBIDO, MORA_DIARIA, MULTA) VALUES (9004, 1, 1, '1236/4', 531, 12, "
        "DATE '2026-12-14', DATE '2027-04-15', 1, 1, 500, 0, 0.2, 2)"));
    contaAprovadaComAChaveAtual();
    exec(QStringLiteral("UPDATE MERVA_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1"));

    billing::GeracaoBoleto outroDesktop;
    outroDesktop.exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
    outroDesktop.ImpressaoBoletoPelaTelaTituloReceber = true;
    EXPECT_EQ(gera(9001), kChaveInvalida);
    EXPECT_EQ(gera(outroDesktop, 9004), kChaveInvalida);
    // The second audit leaves the first one's rows.
    EXPECT_EQ(divergencias(),
              (QList<QVariantList>{{9001, QStringLiteral("Multa"), QStringLiteral("2"), QStringLiteral("3")},
                                   {9004, QStringLiteral("Multa"), QStringLiteral("2"), QStringLiteral("3")}}));
    EXPECT_TRUE(billing::ExisteDivergenciaHomologacao({1, 1, 9001}));

    // The fine restored, 9001's audit clears its own rows and leaves the other desktop's.
    exec(QStringLiteral("UPDATE MERVA_FIN.ESPECIE_COBRANCA SET MULTA = 2 WHERE ID_ESPECIE_COBRANCA = 1"));
    EXPECT_EQ(gera(9001), QString());
    EXPECT_FALSE(billing::ExisteDivergenciaHomologacao({1, 1, 9001}));
    EXPECT_TRUE(billing::ExisteDivergenciaHomologacao({1, 1, 9004}));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 1);
}

TEST_F(HomologacaoTest, TheFormPreviewsTheTitlesDivergencesOnLetterPaper)
{
    contaAprovadaComAChaveAtual();
    exec(QStringLiteral("UPDATE MERVA_FIN.ESPECIE_COBRANCA SET MULTA = 3 WHERE ID_ESPECIE_COBRANCA = 1"));
    exec(QStringLiteral("UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Outra frase.' WHERE CODIGO_BANCO = 1"));
    ui::ScriptedModals modals;
    report::Document documento;
    modals.answer([&documento](QDialog& janela) {
        documento = dynamic_cast<TF_Preview&>(janela).ppViewer1->document();
        return int(QDialog::Accepted);
    });
    TF_eDocImpressaoBoleto form;
    form.boletos().ImpressaoBoletoPelaTelaTituloReceber = true;
    form.boletos().exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
    notasNaChave(10, {9001});
    try {
        form.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false,
                         false);
        ADD_FAILURE() << "no stop";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), kChaveInvalida);
    }
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records().front().className, QStringLiteral("TF_Preview"));
    EXPECT_EQ(documento.pageLayout().pageSize().id(), QPageSize::Letter);

    const QString pdf = pasta() + QStringLiteral("/divergencias.pdf");
    report::writePdf(documento, pdf);
    const QString texto = textoPdf(pdf);
    for (const char* esperado :
         {"Divergências Homologação Boleto", "Empresa: (01)Transportes Teste Ltda", "Banco: 1 - Banco do Brasil S.A.",
          "Agência: 1234 -", "Conta Corrente: 12345-6 - Cobrança BB", "Espécie Cobrança: 1 - Boleto BB",
          "Campo Alterado Valor Antigo Valor Novo", "Multa 2 3", "Observação Primeira frase.", "Outra frase.",
          "Corvanta Software", "Usuário: MERVA", "Emissão:", "Página: 1 de 1"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

} // namespace
