// The slips of the accounts printed by the outside slip component: what the component is given, in
// order, its stops, its settings, and the run going on after each of its prints.

#include "billing/cobrebemx.h"
#include "billing/geracao_boleto.h"
#include "billing/impressao_cobrebemx.h"
#include "boletos_fixture.h"
#include "frame/host_settings.h"
#include "gravador_cobrebemx.h"
#include "impressao_apoio.h"
#include "platform/core/error.h"
#include "platform/report/output.h"
#include "platform/report/standard_pdf.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

using teste_cobrebemx::GravadorCobreBemX;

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

    // The receivables screen asks for the slips of these titles.
    bool gera(const QList<int>& titulos)
    {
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
    // The component prints it: nothing stored, nothing merged, nothing asked.
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(dialogs.records().empty());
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
        gera({9001});
        ADD_FAILURE() << "no stop";
    } catch (const platform::Error& e) {
        EXPECT_EQ(typeid(e), typeid(platform::Error));
        EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
    }
    EXPECT_TRUE(dialogs.records().empty());

    geracao().ImpressaoBoletoPelaTelaTituloReceber = false;
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(gera({9001}), platform::Abort);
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
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(valor(QStringLiteral("SELECT LISTAGG(SEQUENCIAL_TITULO_RECEBER, ',') WITHIN GROUP "
                                   "(ORDER BY SEQUENCIAL_TITULO_RECEBER) FROM MERVA_FIN.TITULO_RECEBER_BOLETO"))
                  .toString(),
              QStringLiteral("9001,9003"));
    ASSERT_EQ(shell.calls().size(), 1u);
}

// The component of this installation, with a licence for the fixture's bank-001 account (agency
// 1234-5, account 12345-6, wallet 18, agreement 1234567). What it draws is read back by a scanner.
class ComponenteDaInstalacao : public BoletosFixture
{
protected:
    ComponenteDaInstalacao()
    {
        exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 "
                            "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"));
        exec(QStringLiteral("UPDATE MERVA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '/opt/cobrebemx'"));
        QFile licencas(m_instalacao.filePath(QStringLiteral("CobreBemX.ini")));
        EXPECT_TRUE(licencas.open(QIODevice::WriteOnly));
        licencas.write("[Conta 1234-5/12345-6]\nBanco=001\nCarteira=18\nConvenio=1234567\n");
        licencas.close();
        frame::setHostFolder(m_instalacao.path());
        frame::setUserConfigFolder(m_usuario.path()); // no copy of the user's: the installation's licences
    }
    ~ComponenteDaInstalacao() override
    {
        frame::setHostFolder(QString());
        frame::setUserConfigFolder(QString());
    }

    void gera9001()
    {
        notasNaChave(10, {9001});
        billing::GeracaoBoleto geracao;
        geracao.exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
        geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
        EXPECT_TRUE(geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(),
                                        QString(), false, true, false));
    }

    // Title 9001: due 15/01/2027, 1.000,00, nosso número 12345670000000123 of agreement 1234567.
    static QString codigoDoTitulo()
    {
        return codigoDeBarrasEsperado(QStringLiteral("001"), QDate(2027, 1, 15), 100000,
                                      QStringLiteral("000000") + QStringLiteral("12345670000000123") +
                                          QStringLiteral("18"));
    }

    static bool ferramentas()
    {
        return impressao::ferramentaPresente("zbarimg") && impressao::ferramentaPresente("pdftoppm") &&
               impressao::ferramentaPresente("pdfimages");
    }

    // How many pictures the PDF draws (the bar code, the bank's receipt...).
    static int figuras(const QString& pdf)
    {
        const QStringList linhas = QString::fromLatin1(impressao::executar(QStringLiteral("pdfimages"),
                                                                           {QStringLiteral("-list"), pdf}))
                                       .split(u'\n', Qt::SkipEmptyParts);
        return int(linhas.size()) - 2; // two heading lines
    }

    QTemporaryDir m_instalacao;
    QTemporaryDir m_usuario;
};

TEST_F(ComponenteDaInstalacao, CarnetReciboTopoGoesToThePrinterWithTheTitlesBarCode)
{
    if (!ferramentas())
        GTEST_SKIP() << "zbar-tools or poppler-utils is not installed";
    report::PrinterListScope impressoras({QStringLiteral("Laser")});
    report::PrintCapture impressos;
    gera9001();
    ASSERT_EQ(impressos.documents().size(), 1u);
    const report::Document& boleto = impressos.documents().front();
    ASSERT_EQ(boleto.pageCount(), 1);
    // The payer's receipt on top, the compensation slip under it.
    double recibo = -1;
    double ficha = -1;
    for (const report::Page::Item& item : boleto.page(0).items()) {
        if (item.text == QStringLiteral("Recibo do Pagador") && recibo < 0)
            recibo = item.rect.top();
        if (item.text == QStringLiteral("Autenticação mecânica - Ficha de Compensação"))
            ficha = item.rect.top();
    }
    EXPECT_GE(recibo, 0);
    EXPECT_GT(ficha, recibo);
    EXPECT_TRUE(boleto.page(0).texts().contains(QStringLiteral("TERMINAL PAGADOR S.A.")));

    // What was drawn, read back by a scanner.
    const QString pdf = pasta() + QStringLiteral("/impresso.pdf");
    QFile arquivo(pdf);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    report::writeStandardPdf(boleto, arquivo);
    arquivo.close();
    EXPECT_EQ(impressao::codigoLidoNoPdf(pdf, 1, pasta()), codigoDoTitulo());
    EXPECT_EQ(figuras(pdf), 1);
    // Printed, not stored, nothing opened.
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(ComponenteDaInstalacao, PadraoReciboPersonalizadoWithoutAPrinterIsAPdfTheDesktopOpens)
{
    if (!ferramentas())
        GTEST_SKIP() << "zbar-tools or poppler-utils is not installed";
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.BANCO SET HTML_BOLETO_COBREBEMX = '<h3>Recibo do Banco do Brasil</h3>"
        "<p>Pagador: [[NomeSacado]]</p><p>Nosso número: [[NossoNumero]]</p>' WHERE CODIGO_BANCO = 1"));
    report::PrinterListScope semImpressoras({});
    gera9001();
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
    const QString pdf = shell.calls().front().file;
    EXPECT_EQ(impressao::codigoLidoNoPdf(pdf, 1, pasta()), codigoDoTitulo());
    // The bank's receipt, drawn as a picture, in the place of the engine's own.
    const QString texto = textoPdf(pdf);
    EXPECT_FALSE(texto.contains(QStringLiteral("Recibo do Pagador"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Ficha de Compensação"))) << texto.toStdString();
    EXPECT_EQ(figuras(pdf), 2);
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
}

// An account the component has no licence for stops the run with the account and the file named.
TEST_F(ComponenteDaInstalacao, AnAccountWithoutLicenceStopsTheRun)
{
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.CONTA_CORRENTE SET NUMERO_CONTA = '54321' WHERE SEQUENCIAL_CONTA_CORRENTE = 1"));
    notasNaChave(10, {9001});
    billing::GeracaoBoleto geracao;
    geracao.exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
    geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                            false, true, false);
        ADD_FAILURE() << "printed without a licence";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("CobreBemX: a conta 1234-5/54321-6 não tem licença nesta "
                                                  "instalação (seção \"Conta 1234-5/54321-6\" de ")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(shell.calls().empty());
}

TEST(CobreBemXConfiguracao, TheSmtpLoginAndImageHostsComeFromTheSettings)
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
}

} // namespace
