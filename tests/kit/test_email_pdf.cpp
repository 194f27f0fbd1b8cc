#include "kit_fixture.h"

#include "platform/kit/documento_auxiliar.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/kit.h"
#include "platform/kit/smtp_envio.h"
#include "platform/report/code128.h"
#include "platform/report/output.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

const QString kSenhaSmtp = QStringLiteral("SmTp-s3gredo!");

class EmailPdf : public KitFixture
{
protected:
    void prepararEmail(kit::IComponenteKit& componente, quint16 porta)
    {
        componente.setServidorSmtp(QStringLiteral("127.0.0.1"));
        componente.setPorta(porta);
        componente.setEmailRemetente(QStringLiteral("documentos@transportesteste.com.br"));
        componente.setUsuario(QStringLiteral("documentos"));
        componente.setSenha(kSenhaSmtp);
        componente.setEmailDestinatario(QStringLiteral("logistica@cliente.com.br"));
        componente.setAssunto(QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"));
        componente.setMensagem(QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"));
    }

    QString textoDoPdf(const QString& pdf)
    {
        QString texto;
        EXPECT_EQ(executar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &texto), 0);
        return texto;
    }
};

} // namespace

TEST_F(EmailPdf, ManifestMailReachesTheSmtpSinkWithBothAttachments)
{
    standin::SmtpSink sink;
    const quint16 porta = sink.iniciar();
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    const QString xml = componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml");
    const QString pdf = caminho(amostra::kChaveMDFe + QStringLiteral(".pdf"));
    componente->ExportarMDFe(lerArquivo(xml), QString(), pdf, 1);
    prepararEmail(*componente, porta);
    componente->setCC(QStringLiteral("copia@cliente.com.br"));
    componente->setCCo(QStringLiteral("oculta@transportesteste.com.br"));

    componente->EnviaEmailXMLMDFe(xml, pdf, QStringLiteral("logistica@cliente.com.br"));

    ASSERT_TRUE(sink.aguardarMensagens(1));
    const standin::SmtpMensagem mensagem = sink.mensagens().first();
    EXPECT_EQ(mensagem.remetente, QStringLiteral("documentos@transportesteste.com.br"));
    EXPECT_EQ(mensagem.destinatarios,
              (QStringList{QStringLiteral("logistica@cliente.com.br"), QStringLiteral("copia@cliente.com.br"),
                           QStringLiteral("oculta@transportesteste.com.br")}));
    EXPECT_EQ(mensagem.usuario, QStringLiteral("documentos"));
    EXPECT_EQ(mensagem.assunto, QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"));
    EXPECT_EQ(mensagem.corpo.trimmed(),
              QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"));
    EXPECT_FALSE(mensagem.bruto.contains("oculta@"));
    ASSERT_EQ(mensagem.anexos.size(), 2);
    EXPECT_EQ(mensagem.anexos.at(0).nomeArquivo, amostra::kChaveMDFe + QStringLiteral("-mdfe.xml"));
    EXPECT_EQ(mensagem.anexos.at(0).conteudo, lerArquivo(xml).toUtf8());
    EXPECT_EQ(mensagem.anexos.at(1).nomeArquivo, amostra::kChaveMDFe + QStringLiteral(".pdf"));
    EXPECT_EQ(mensagem.anexos.at(1).tipo, QStringLiteral("application/pdf"));
    EXPECT_TRUE(mensagem.anexos.at(1).conteudo.startsWith("%PDF"));

    const QList<kit::sim::Email> saida = m_sefaz.inspecao().caixaSaida();
    ASSERT_EQ(saida.size(), 1);
    EXPECT_TRUE(saida.first().enviado);
    EXPECT_TRUE(saida.first().senhaInformada);
    EXPECT_EQ(saida.first().anexos.size(), 2);
}

TEST_F(EmailPdf, MailFailuresRaiseAndHeaderInjectionIsRefused)
{
    standin::SmtpSink sink;
    const quint16 porta = sink.iniciar();
    auto componente = cte();
    prepararEmail(*componente, porta);
    const QString xml = caminho(QStringLiteral("doc.xml"));
    QFile(xml).open(QIODevice::WriteOnly);

    // A missing attachment, an address with a line break, a refused address, and no server.
    EXPECT_THROW(componente->EnviarConhecimentoTomadorAnexos(xml, caminho(QStringLiteral("falta.pdf"))), kit::ErroKit);
    componente->setEmailDestinatario(QStringLiteral("a@b.com\r\nBcc: vitima@exemplo.com"));
    EXPECT_THROW(componente->EnviarConhecimentoTomadorAnexos(xml, xml), kit::ErroKit);
    componente->setEmailDestinatario(QStringLiteral("recusado@cliente.com.br"));
    m_sefaz.roteiro().falharEmail(QStringLiteral("recusado@cliente.com.br"), QStringLiteral("caixa cheia"));
    try {
        componente->EnviarConhecimentoTomadorAnexos(xml, xml);
        ADD_FAILURE();
    } catch (const kit::ErroKit& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("Falha no envio de e-mail para recusado@cliente.com.br: caixa cheia"));
    }
    sink.parar();
    componente->setEmailDestinatario(QStringLiteral("tomador@cliente.com.br"));
    try {
        componente->EnviarConhecimentoTomadorAnexos(xml, xml);
        ADD_FAILURE();
    } catch (const kit::ErroKit& erro) {
        EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Falha no envio de e-mail para tomador@cliente.com.br: ")));
        EXPECT_FALSE(erro.message().contains(kSenhaSmtp));
    }
    EXPECT_TRUE(sink.mensagens().isEmpty());
}

TEST_F(EmailPdf, PasswordsNeverLeaveTheComponent)
{
    standin::SmtpSink sink;
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    componente->CancelarMDFe(amostra::kChaveMDFe, QStringLiteral("135240000000001"),
                             QStringLiteral("Viagem cancelada pelo cliente"), QStringLiteral("2024-03-06T09:00:00-03:00"),
                             QStringLiteral("1"), QStringLiteral("-03:00"));
    prepararEmail(*componente, sink.iniciar());
    const QString xml = componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml");
    componente->EnviaEmailXMLMDFe(xml, xml, QString());
    auto errado = kit::criarKitMDFe();
    configurar(*errado, certificado(), QStringLiteral("senha-errada-secreta"));
    EXPECT_THROW(errado->GetVencimentoCertificado(), kit::ErroKit);

    QStringList onde;
    for (const kit::sim::Chamada& chamada : m_sefaz.inspecao().diario())
        onde << chamada.argumentos << chamada.resposta << chamada.erro;
    for (const kit::sim::Email& email : m_sefaz.inspecao().caixaSaida())
        onde << email.usuario << email.erro << email.corpo;
    for (QDirIterator it(m_pasta.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        onde << lerArquivo(it.next());
    ASSERT_GT(onde.size(), 10);
    for (const QString& texto : onde) {
        EXPECT_FALSE(texto.contains(amostra::kSenha));
        EXPECT_FALSE(texto.contains(kSenhaSmtp));
        EXPECT_FALSE(texto.contains(QStringLiteral("senha-errada-secreta")));
    }
    ASSERT_TRUE(sink.aguardarMensagens(1));
    EXPECT_FALSE(sink.mensagens().first().bruto.contains(kSenhaSmtp.toUtf8()));
}

TEST_F(EmailPdf, DamdfeCarriesKeyBarCodeProtocolAndState)
{
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    const QString xml = lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml"));
    const QString pdf = caminho(QStringLiteral("damdfe.pdf"));
    componente->ExportarMDFe(xml, QString(), pdf, 1);
    QString texto = textoDoPdf(pdf);
    for (const QString& esperado :
         {QStringLiteral("DAMDFE"), QStringLiteral("Transportes Teste Ltda"), QStringLiteral("12.345.678/0001-90"),
          QStringLiteral("3524 0312 3456 7800 0190 5800 1000 0001 2310 0000 1238"), QStringLiteral("135240000000001"),
          QStringLiteral("ABC1D23"), QStringLiteral("João da Silva"), QStringLiteral("18.500,00"),
          QStringLiteral("Paranaguá"), QStringLiteral("SEM VALOR FISCAL")})
        EXPECT_TRUE(texto.contains(esperado)) << qPrintable(esperado) << "\n" << qPrintable(texto);
    EXPECT_FALSE(texto.contains(QStringLiteral("CANCELADO")));

    // The bar code reads back as the key.
    const QString png = caminho(QStringLiteral("damdfe"));
    ASSERT_EQ(executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), pdf, png}),
              0);
    QString codigo;
    EXPECT_EQ(executar(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--nodbus"), QStringLiteral("--raw"),
                                                   QStringLiteral("-Scode128.enable"), png + QStringLiteral(".png")},
                       &codigo),
              0);
    EXPECT_EQ(codigo.trimmed(), amostra::kChaveMDFe);

    componente->EncerrarMDFe(amostra::kChaveMDFe, QStringLiteral("135240000000001"),
                             QStringLiteral("2024-03-06T09:00:00-03:00"), QStringLiteral("1"), QStringLiteral("2024-03-06"),
                             QStringLiteral("41"), QStringLiteral("4118204"), QStringLiteral("-03:00"), QString());
    componente->ExportarMDFe(xml, QString(), pdf, 1);
    EXPECT_TRUE(textoDoPdf(pdf).contains(QStringLiteral("ENCERRADO")));

    EXPECT_THROW(componente->ExportarMDFe(QString(), QString(), pdf, 1), kit::ErroKit);
    EXPECT_THROW(componente->ExportarMDFe(xml, QString(), pdf, 2), kit::ErroKit);
    EXPECT_THROW(componente->ExportarMDFe(xml, caminho(QStringLiteral("nao\\existe.rtm")), pdf, 1), kit::ErroKit);
}

TEST_F(EmailPdf, DanfeAndDacteAreDrawnFromTheirXml)
{
    auto notas = nfe();
    const QString lote = notas->AssinarNota(notas->ConverterLoteParaXml(
        amostra::tx2NFe(amostra::kChaveNFe), QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
    notas->ConsultarRecibo(notas->EnviarNF(QStringLiteral("1"), lote, false).section(QStringLiteral("<nRec>"), 1).left(15));
    const QString danfe = caminho(QStringLiteral("danfe.pdf"));
    // The DANFE layout the managers name, with a Windows separator.
    notas->ExportarDanfe(QStringLiteral("1"),
                         lerArquivo(notas->DiretorioXmlDestinatario() + amostra::kChaveNFe + QStringLiteral("-nfe.xml")),
                         notas->DiretorioTemplates() + QStringLiteral("Danfe\\retrato.rtm"), 1, danfe, false);
    const QString textoNota = textoDoPdf(danfe);
    for (const QString& esperado : {QStringLiteral("DANFE"), QStringLiteral("SOJA EM GRAOS"), QStringLiteral("2.500,00"),
                                    QStringLiteral("Comercial de Grãos Ltda"), QStringLiteral("135240000000001")})
        EXPECT_TRUE(textoNota.contains(esperado)) << qPrintable(esperado);

    auto conhecimentos = cte();
    const QString assinado = conhecimentos->AssinarCT(conhecimentos->GerarXMLporTX2(amostra::tx2CTe(amostra::kChaveCTe)));
    const QString dacte = caminho(QStringLiteral("dacte.pdf"));
    conhecimentos->ExportarDACTEParaPDF(assinado, QString(), dacte, 1);
    const QString textoConhecimento = textoDoPdf(dacte);
    for (const QString& esperado : {QStringLiteral("DACTE"), QStringLiteral("FRETE PESO"), QStringLiteral("1.500,00"),
                                    QStringLiteral("Terminal Portuário S.A."), QStringLiteral("sem protocolo")})
        EXPECT_TRUE(textoConhecimento.contains(esperado)) << qPrintable(esperado);
}

TEST_F(EmailPdf, PrintingGoesThroughTheReportLayer)
{
    report::PrintCapture captura;
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    const QString xml = lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml"));
    componente->ImprimirMDFe(xml, QString(), QString());
    ASSERT_EQ(captura.documents().size(), 1u);
    EXPECT_TRUE(captura.documents().front().page(0).texts().contains(QStringLiteral("DAMDFE")));
    ASSERT_EQ(m_sefaz.inspecao().impressoes().size(), 1);
    EXPECT_EQ(m_sefaz.inspecao().impressoes().first().chave, amostra::kChaveMDFe);
    m_sefaz.roteiro().falharImpressao(QStringLiteral("Matricial"), QStringLiteral("Impressora não encontrada: Matricial"));
    EXPECT_THROW(componente->ImprimirMDFe(xml, QString(), QStringLiteral("Matricial")), kit::ErroKit);

    // A kit call made while another one runs (the window processes events while it logs) is refused.
    QString reentrada;
    report::setPrintHandler([&](const report::Document&) {
        try {
            componente->ConsultarMDFe(amostra::kChaveMDFe);
        } catch (const kit::ErroKit& erro) {
            reentrada = erro.message();
        }
    });
    componente->ImprimirMDFe(xml, QString(), QString());
    report::setPrintHandler({});
    EXPECT_EQ(reentrada, QStringLiteral("Operação do kit já em andamento"));
    EXPECT_NO_THROW(componente->ConsultarMDFe(amostra::kChaveMDFe));
}

TEST(Code128, SymbolsFollowTheStandard)
{
    // Start C, "12", "34", check (105 + 12 + 2*34 = 185 % 103 = 82), stop.
    const std::vector<int> modulos = report::code128Modules(QStringLiteral("1234"));
    const std::vector<int> esperados = {2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 3, 2, 1, 3, 1, 1, 2, 3,
                                        1, 2, 1, 2, 4, 1, 2, 3, 3, 1, 1, 1, 2};
    EXPECT_EQ(modulos, esperados);
    EXPECT_EQ(report::code128Modules(QStringLiteral("A-1")).size(), size_t(6 * 5 + 7));
    EXPECT_THROW(report::code128Modules(QStringLiteral("ç")), platform::Error);
}
