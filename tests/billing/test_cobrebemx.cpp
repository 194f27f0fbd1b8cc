// The slips of the accounts printed by the outside slip component: what the component is given, in
// order, its stops, its settings, and the run going on after each of its prints.

#include "billing/cobrebemx.h"
#include "billing/geracao_boleto.h"
#include "billing/impressao_cobrebemx.h"
#include "boletos_fixture.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

using billing::cobrebemx::GravadorCobreBemX;

class CobreBemXTest : public BoletosFixture
{
protected:
    CobreBemXTest()
    {
        exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 "
                            "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"));
        exec(QStringLiteral("UPDATE MERVA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = 'C:\\img'"));
    }

    // Made on first use: the run reads the configuration's methods when it is created.
    billing::GeracaoBoleto& geracao()
    {
        if (!m_geracao) {
            m_geracao = std::make_unique<billing::GeracaoBoleto>();
            m_geracao->exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
            m_geracao->ImpressaoBoletoPelaTelaTituloReceber = true;
        }
        return *m_geracao;
    }

    // The receivables screen asks for the slips of these titles. A run that hands slips to the
    // component ends telling the user that nothing reached paper: `avisoOk` answers that warning.
    bool gera(const QList<int>& titulos, bool avisoOk = true)
    {
        if (avisoOk)
            dialogs.answer(ui::Button::Ok);
        notasNaChave(10, titulos);
        return geracao().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                                   false, false, false);
    }

    QStringList impressao(size_t i) const { return GravadorCobreBemX::textos(componente.impressoes().at(i)); }

    GravadorCobreBemX componente;

private:
    std::unique_ptr<billing::GeracaoBoleto> m_geracao;
};

TEST_F(CobreBemXTest, TheComponentIsGivenTheTitlesAccountAndDocumentInOrderAndPrintsOnce)
{
    ASSERT_TRUE(gera({9001}));
    ASSERT_EQ(componente.impressoes().size(), 1u);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString email = QStringLiteral("PadroesBoleto.PadroesBoletoEmail.");
    const QString impresso = QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.");
    EXPECT_EQ(impressao(0),
              (QStringList{
                  QStringLiteral("CodigoAgencia = 1234-5"),
                  QStringLiteral("NumeroContaCorrente = 12345-6"),
                  QStringLiteral("CodigoCedente = 01234567-0"),
                  QStringLiteral("InicioNossoNumero = 1"),
                  QStringLiteral("FimNossoNumero = 4"),
                  QStringLiteral("ProximoNossoNumero = 2"),
                  email + QStringLiteral("SMTP.Servidor = localhost"),
                  email + QStringLiteral("SMTP.Porta = 25"),
                  email + QStringLiteral("SMTP.Usuario = ***"),
                  email + QStringLiteral("SMTP.Senha = ***"),
                  email + QStringLiteral("URLImagensCodigoBarras = ***"),
                  email + QStringLiteral("URLLogotipo = ***"),
                  email + QStringLiteral("PadroesEmail.Assunto = Boleto de Cobrança"),
                  email + QStringLiteral("PadroesEmail.EmailFrom.Endereco = "),
                  email + QStringLiteral("PadroesEmail.EmailFrom.Nome = Transportes Teste Ltda"),
                  email + QStringLiteral("PadroesEmail.FormaEnvio = 0"),
                  impresso + QStringLiteral("CaminhoImagensCodigoBarras = C:\\img\\"),
                  impresso + QStringLiteral("ArquivoLogotipo = C:\\img\\BannerCBX.gif"),
                  impresso + QStringLiteral("MargemSuperior = 3"),
                  QStringLiteral("DocumentosCobranca.Clear()"),
                  impresso + QStringLiteral("LayoutBoleto = CarnetReciboTopo"),
                  QStringLiteral("DocumentosCobranca.Add()"),
                  QStringLiteral("Documento.NumeroDocumento = 1236"),
                  QStringLiteral("Documento.NomeSacado = Terminal Pagador S.A."),
                  QStringLiteral("Documento.CNPJSacado = 61234567000117"),
                  QStringLiteral("Documento.EnderecoSacado = Avenida Portuária, 2000"),
                  QStringLiteral("Documento.BairroSacado = Porto"),
                  QStringLiteral("Documento.CidadeSacado = PARANAGUÁ"),
                  QStringLiteral("Documento.EstadoSacado = PR"),
                  QStringLiteral("Documento.CepSacado = 83203000"),
                  QStringLiteral("Documento.DataDocumento = ") + hoje,
                  QStringLiteral("Documento.DataProcessamento = ") + hoje,
                  QStringLiteral("Documento.DataVencimento = 15/01/2027"),
                  QStringLiteral("Documento.ValorDocumento = 1000"),
                  QStringLiteral("Documento.ValorJurosDiaAtraso = 0.33"),
                  QStringLiteral("Documento.valorMultaAtraso = 2"),
                  QStringLiteral("Documento.ValorDesconto = 0"),
                  QStringLiteral("Documento.ValorOutrosAcrescimos = 0"),
                  QStringLiteral("Documento.PadroesBoleto.Demonstrativo = "),
                  QStringLiteral("Documento.PercentualJurosDiaAtraso = 0"),
                  QStringLiteral("Documento.PadroesBoleto.InstrucoesCaixa = Primeira frase. Segunda frase. "
                                 "Terceira frase."),
                  QStringLiteral("Documento.EnderecosEmailSacado.Add()"),
                  QStringLiteral("Documento.EnderecoEmailSacado.Nome = Terminal Pagador S.A."),
                  QStringLiteral("Documento.EnderecoEmailSacado.Endereco = "),
                  QStringLiteral("Documento.ControleProcessamentoDocumento.Imprime = false"),
                  QStringLiteral("Documento.ControleProcessamentoDocumento.EnviaEmail = false"),
                  QStringLiteral("Documento.ControleProcessamentoDocumento.GravaRemessa = false"),
                  QStringLiteral("Documento.NossoNumero = 12345670000000123"),
                  QStringLiteral("MascaraNossoNumero()"),
                  QStringLiteral("Documento.CalculaDacNossoNumero = true"),
                  QStringLiteral("ImprimeBoletosSemPreview()"),
              }));
    // The hidden members carry their values: the image hosts are the installation's.
    EXPECT_EQ(componente.impressoes()[0][10].valor.toString(), QStringLiteral("http://localhost/imagenscbe/"));
    EXPECT_EQ(componente.impressoes()[0][11].valor.toString(),
              QStringLiteral("http://localhost/banners/BannerCBE.gif"));
    // The component prints it: nothing stored, nothing merged.
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_TRUE(shell.calls().empty());
    // Nothing reached paper through the recording component: the clerk is told so.
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("aviso: O componente de boletos desta instalação apenas registra a "
                                                     "impressão: 1 boleto não foi impresso. Imprima-o por outro meio.")});
}

struct CasoComponente
{
    const char* nome;
    QStringList preparo;
    QStringList presentes;
    QStringList ausentes;
};

class ComponenteRecebe : public CobreBemXTest, public ::testing::WithParamInterface<CasoComponente>
{
};

TEST_P(ComponenteRecebe, WhatTheTitleAndItsAccountSay)
{
    for (const QString& sql : GetParam().preparo)
        exec(sql);
    ASSERT_TRUE(gera({9001}));
    ASSERT_EQ(componente.impressoes().size(), 1u);
    const QStringList passos = impressao(0);
    for (const QString& passo : GetParam().presentes)
        EXPECT_TRUE(passos.contains(passo)) << passo.toStdString() << "\n" << passos.join('\n').toStdString();
    for (const QString& passo : GetParam().ausentes)
        EXPECT_FALSE(passos.contains(passo)) << passo.toStdString();
}

const QString kImpresso = QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.");
const QString kAbatimento = QStringLiteral(
    "INSERT INTO MERVA_FIN.INSTRUCAO_COBRANCA (ID_INSTRUCAO_COBRANCA, DESCRICAO, CAMPO_MODIFICACAO, "
    "TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (1, 'Abatimento', 'A', 'N', 'A')");
const QString kAbatimentoTitulo = QStringLiteral(
    "INSERT INTO MERVA_FIN.TITULO_RECEBER_INSTRUCAO (SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, "
    "COMPLEMENTO) VALUES (9001, 1, '15')");

INSTANTIATE_TEST_SUITE_P(
    Casos, ComponenteRecebe,
    ::testing::Values(
        CasoComponente{"CaminhoJaTerminadoEmBarra",
                       {QStringLiteral("UPDATE MERVA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = 'D:\\cbx\\'")},
                       {kImpresso + QStringLiteral("CaminhoImagensCodigoBarras = D:\\cbx\\"),
                        kImpresso + QStringLiteral("ArquivoLogotipo = D:\\cbx\\BannerCBX.gif")},
                       {}},
        CasoComponente{"ReciboHtmlDoBanco",
                       {QStringLiteral("UPDATE MERVA_FIN.BANCO SET HTML_BOLETO_COBREBEMX = '<p>Recibo</p>' "
                                       "WHERE CODIGO_BANCO = 1")},
                       {kImpresso + QStringLiteral("LayoutBoleto = PadraoReciboPersonalizado"),
                        kImpresso + QStringLiteral("HTMLReciboPersonalizado = <p>Recibo</p>")},
                       {kImpresso + QStringLiteral("LayoutBoleto = CarnetReciboTopo")}},
        // Under "METODO_C" the percentage stays: it is not zeroed afterwards.
        CasoComponente{"JurosEMultaPercentuais",
                       {QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CALCULO_MORA = 'METODO_C', "
                                       "CALCULO_MULTA = 'METODO_A'")},
                       {QStringLiteral("Documento.PercentualJurosDiaAtraso = 0.33"),
                        QStringLiteral("Documento.PercentualMultaAtraso = 2")},
                       {QStringLiteral("Documento.PercentualJurosDiaAtraso = 0"),
                        QStringLiteral("Documento.ValorJurosDiaAtraso = 0.33"),
                        QStringLiteral("Documento.valorMultaAtraso = 2")}},
        CasoComponente{"PessoaFisica",
                       {QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET TIPO_ENTIDADE = 'F', CPF_CNPJ = "
                                       "'123.456.789-09' WHERE ID_ENTIDADE = 31")},
                       {QStringLiteral("Documento.CPFSacado = 12345678909")},
                       {QStringLiteral("Documento.CNPJSacado = 12345678909")}},
        CasoComponente{"AbatimentoDasInstrucoes",
                       {kAbatimento, kAbatimentoTitulo},
                       {QStringLiteral("Documento.ValorDesconto = 15")},
                       {}},
        // The rebate is in the observation's text: not given again as a discount.
        CasoComponente{"AbatimentoNaObservacao",
                       {kAbatimento, kAbatimentoTitulo,
                        QStringLiteral("UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Abater R$ <valor abatimento>.' "
                                       "WHERE CODIGO_BANCO = 1")},
                       {QStringLiteral("Documento.ValorDesconto = 0"),
                        QStringLiteral("Documento.PadroesBoleto.InstrucoesCaixa = Abater R$ 15,00.")},
                       {}}),
    [](const ::testing::TestParamInfo<CasoComponente>& info) { return std::string(info.param.nome); });

struct CasoParadaComponente
{
    const char* nome;
    const char* preparo;
    const char* mensagem;
    const char* dialogo; // the text of the error dialog when not run from the receivables screen
};

class ParadasDoComponente : public CobreBemXTest, public ::testing::WithParamInterface<CasoParadaComponente>
{
};

TEST_P(ParadasDoComponente, StopTheRunRaisedFromTheReceivablesScreenOrShownWithoutAPrint)
{
    const CasoParadaComponente& caso = GetParam();
    exec(QString::fromUtf8(caso.preparo));
    try {
        gera({9001}, false);
        ADD_FAILURE() << "no stop";
    } catch (const platform::Error& e) {
        EXPECT_EQ(typeid(e), typeid(platform::Error));
        EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
    }
    EXPECT_TRUE(dialogs.records().empty());

    geracao().ImpressaoBoletoPelaTelaTituloReceber = false;
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(gera({9001}, false), platform::Abort);
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("erro: ") + QString::fromUtf8(caso.dialogo)});
    EXPECT_TRUE(componente.impressoes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mensagens, ParadasDoComponente,
    ::testing::Values(
        CasoParadaComponente{"NossoNumeroZerado",
                             "UPDATE MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '000' "
                             "WHERE SEQUENCIAL_TITULO_RECEBER = 9001",
                             "Nosso Número em branco ou Inválido (000)", "Nosso Número em branco ou Inválido (000)"},
        CasoParadaComponente{"SemCaminhoDasImagens",
                             "UPDATE MERVA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = NULL",
                             "É necessário informar o caminho das imagens nos Parâmetros Financeiro!",
                             "É necessário informar o caminho das imagens nos Parâmetros Financeiro! "}),
    [](const ::testing::TestParamInfo<CasoParadaComponente>& info) { return std::string(info.param.nome); });

TEST_F(CobreBemXTest, EachComponentTitleIsOnePrintAndTheRunGoesOnToTheOthers)
{
    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1"));
    ASSERT_TRUE(gera({9001, 9002, 9003}));
    ASSERT_EQ(componente.impressoes().size(), 3u);
    // The component here only records: the clerk is told that nothing was printed.
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("aviso: O componente de boletos desta instalação apenas registra a "
                                                     "impressão: 3 boletos não foram impressos. Imprima-os por outro meio.")});
    // Bank 104 hands the component its nosso número without the first character.
    EXPECT_TRUE(impressao(1).contains(QStringLiteral("Documento.NossoNumero = 4000000000000501")));
    EXPECT_TRUE(impressao(2).contains(QStringLiteral("Documento.NumeroDocumento = 1236")));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_TRUE(shell.calls().empty());

    // Among the engine's titles, the component's one is printed apart and the others merged.
    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 0 "
                        "WHERE SEQUENCIAL_CONTA_CORRENTE <> 2"));
    ASSERT_TRUE(gera({9001, 9002, 9003}));
    ASSERT_EQ(componente.impressoes().size(), 4u);
    EXPECT_EQ(dialogos().last(), QStringLiteral("aviso: O componente de boletos desta instalação apenas registra a "
                                                "impressão: 1 boleto não foi impresso. Imprima-o por outro meio."));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP "
                                   "(ORDER BY SEQUENCIAL_TITULO_RECEBER) FROM MERVA_FIN.TITULO_RECEBER_BOLETO"))
                  .toString(),
              QStringLiteral("9001,9003"));
    ASSERT_EQ(shell.calls().size(), 1u);
}

QStringList registrosDoLog;

void gravaLog(QtMsgType, const QMessageLogContext& contexto, const QString& mensagem)
{
    if (QLatin1String(contexto.category) == QLatin1String("mdfe.cobrebemx"))
        registrosDoLog << mensagem;
}

TEST(CobreBemXConfiguracao, TheSmtpLoginAndImageHostsComeFromTheSettingsAndNeverReachTheLog)
{
    QTemporaryDir pasta;
    QFile ini(pasta.filePath(QStringLiteral("mdfe.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CobreBemX]\nSmtpUsuario=boletos\nSmtpSenha=s3gr3d0\nHostImagensCodigoBarras=https://img.local\n"
              "HostLogotipo=https://logo.local\n");
    ini.close();
    frame::setHostFolder(pasta.path());
    const billing::ConfiguracaoCobreBemX c = billing::ConfiguracaoCobreBemX::daInstalacao();
    frame::setHostFolder(QString());
    EXPECT_EQ(c.smtpUsuario, QStringLiteral("boletos"));
    EXPECT_EQ(c.smtpSenha, QStringLiteral("s3gr3d0"));
    EXPECT_EQ(c.hostImagensCodigoBarras, QStringLiteral("https://img.local"));
    EXPECT_EQ(c.hostLogotipo, QStringLiteral("https://logo.local"));

    // Without a recorder the stand-in writes each print to the log, the secrets hidden.
    registrosDoLog.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(gravaLog);
    {
        const auto conta = billing::cobrebemx::CriaContaCorrente();
        conta->define(billing::cobrebemx::Conta::SmtpUsuario, c.smtpUsuario);
        conta->define(billing::cobrebemx::Conta::SmtpSenha, c.smtpSenha);
        conta->define(billing::cobrebemx::Conta::URLImagensCodigoBarras, c.hostImagensCodigoBarras + "/imagenscbe/");
        conta->define(billing::cobrebemx::Conta::MargemSuperior, 3);
        conta->ImprimeBoletosSemPreview();
    }
    qInstallMessageHandler(anterior);
    ASSERT_EQ(registrosDoLog.size(), 5);
    EXPECT_EQ(registrosDoLog.at(3), QStringLiteral("PadroesBoleto.PadroesBoletoImpresso.MargemSuperior = 3"));
    for (const QString& linha : registrosDoLog)
        for (const char* segredo : {"boletos", "s3gr3d0", "img.local"})
            EXPECT_FALSE(linha.contains(QLatin1String(segredo))) << linha.toStdString();
}

} // namespace
