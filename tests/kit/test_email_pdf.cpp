#include "kit_fixture.h"

#include "platform/kit/certificado.h"
#include "platform/kit/documento_auxiliar.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/kit.h"
#include "platform/kit/smtp_envio.h"
#include "platform/report/code128.h"
#include "platform/report/output.h"
#include "standin/services/smtp/smtp_sink.h"
#include "support/smtp_tls.h"

#include <QDir>
#include <QDomDocument>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>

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

    // The sink offers STARTTLS with a test certificate the kit's INI trusts.
    quint16 iniciarComTls(standin::SmtpSink& sink)
    {
        const QString pem = caminho(QStringLiteral("smtp.pem"));
        habilitarStartTlsDeTeste(sink, pem);
        QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Kit/AutoridadesCertificadorasEmail"), pem);
        return sink.iniciar();
    }

    // The symbols of one kind zbarimg reads in a picture, one a line.
    static QString lerCodigos(const QString& png, const QString& simbologia)
    {
        QString codigos;
        EXPECT_EQ(executar(QStringLiteral("zbarimg"),
                           {QStringLiteral("--quiet"), QStringLiteral("--nodbus"), QStringLiteral("--raw"),
                            QStringLiteral("-Sdisable"), QStringLiteral("-S%1.enable").arg(simbologia), png},
                           &codigos),
                  0)
            << qPrintable(codigos);
        return codigos.trimmed();
    }

    // A key as the auxiliary documents print it: groups of four digits.
    static QString emGrupos(const QString& chave)
    {
        QStringList grupos;
        for (qsizetype i = 0; i < chave.size(); i += 4)
            grupos << chave.mid(i, 4);
        return grupos.join(QLatin1Char(' '));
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
    const quint16 porta = iniciarComTls(sink);
    sink.setPastaMensagens(caminho(QStringLiteral("mail")));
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
    EXPECT_TRUE(mensagem.tls);
    // The Date header as RFC 5322 writes it, with the zone as an offset.
    static const QRegularExpression data(QStringLiteral(
        "(^|\\r\\n)Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{4} \\d{2}:\\d{2}:\\d{2} [+-]\\d{4}\\r\\n"));
    EXPECT_TRUE(data.match(QString::fromLatin1(mensagem.bruto)).hasMatch()) << mensagem.bruto.left(400).constData();
    // The message is kept as a file a mail program opens.
    EXPECT_TRUE(mensagem.arquivo.startsWith(caminho(QStringLiteral("mail"))));
    EXPECT_TRUE(mensagem.arquivo.endsWith(QStringLiteral(".eml")));
    EXPECT_EQ(lerArquivo(mensagem.arquivo).toUtf8(), mensagem.bruto);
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

    const QList<kit::Email> saida = m_diario.caixaSaida();
    ASSERT_EQ(saida.size(), 1);
    EXPECT_TRUE(saida.first().enviado);
    EXPECT_TRUE(saida.first().senhaInformada);
    EXPECT_EQ(saida.first().anexos.size(), 2);
}

TEST_F(EmailPdf, AServerWithoutStartTlsNeverGetsThePassword)
{
    standin::SmtpSink sink;
    const quint16 porta = sink.iniciar();
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    const QString xml = componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml");
    prepararEmail(*componente, porta);
    try {
        componente->EnviaEmailXMLMDFe(xml, xml, QString());
        ADD_FAILURE();
    } catch (const kit::ErroKit& erro) {
        EXPECT_EQ(erro.message(),
                  QStringLiteral("Falha no envio de e-mail para logistica@cliente.com.br: o servidor SMTP 127.0.0.1 não "
                                 "oferece conexão segura (STARTTLS); a senha não é enviada sem criptografia. Configure "
                                 "um servidor com STARTTLS ou a porta 465 (TLS)."));
    }
    EXPECT_TRUE(sink.mensagens().isEmpty());
    // Without a login there is no password to protect: the message goes as before.
    componente->setUsuario(QString());
    componente->setSenha(QString());
    componente->EnviaEmailXMLMDFe(xml, xml, QString());
    ASSERT_TRUE(sink.aguardarMensagens(1));
    EXPECT_FALSE(sink.mensagens().first().tls);
    EXPECT_TRUE(sink.mensagens().first().usuario.isEmpty());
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
    m_diario.falharEmail(QStringLiteral("recusado@cliente.com.br"), QStringLiteral("caixa cheia"));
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
    const quint16 porta = iniciarComTls(sink);
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    componente->CancelarMDFe(amostra::kChaveMDFe, QStringLiteral("135240000000001"),
                             QStringLiteral("Viagem cancelada pelo cliente"), QStringLiteral("2024-03-05T14:08:00-03:00"),
                             QStringLiteral("1"), QStringLiteral("-03:00"));
    prepararEmail(*componente, porta);
    const QString xml = componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml");
    componente->EnviaEmailXMLMDFe(xml, xml, QString());
    auto errado = kit::criarKitMDFe();
    configurar(*errado, certificado(), QStringLiteral("senha-errada-secreta"));
    EXPECT_THROW(errado->GetVencimentoCertificado(), kit::ErroKit);

    QStringList onde;
    for (const kit::Chamada& chamada : m_diario.diario())
        onde << chamada.argumentos << chamada.resposta << chamada.erro;
    for (const kit::Email& email : m_diario.caixaSaida())
        onde << email.usuario << email.erro << email.corpo;
    for (QDirIterator it(m_pasta.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        onde << lerArquivo(it.next());
    // What reached the authority: the messages and what it answered.
    for (const standin::sefaz::Atendimento& atendimento : m_sefaz.inspecao().atendimentos())
        onde << atendimento.mensagem << atendimento.resposta;
    ASSERT_GT(onde.size(), 10);
    // The private key the connection was authenticated with, as any of its text would show it: a
    // piece of its private part (the end of the key; its beginning repeats the public modulus
    // that every signature's certificate carries).
    const QString chave = QString::fromLatin1(kit::credenciaisTls(certificado(), amostra::kSenha).chave.toDer().toBase64());
    const QString trechoChave = chave.mid(chave.size() - 120, 40);
    for (const QString& texto : onde) {
        EXPECT_FALSE(texto.contains(amostra::kSenha));
        EXPECT_FALSE(texto.contains(kSenhaSmtp));
        EXPECT_FALSE(texto.contains(QStringLiteral("senha-errada-secreta")));
        EXPECT_FALSE(texto.contains(QStringLiteral("PRIVATE KEY")));
        EXPECT_FALSE(texto.contains(trechoChave));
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
         {QStringLiteral("DAMDFE"), QStringLiteral("Transportes Teste Ltda"), QStringLiteral("12.345.678/0001-95"),
          emGrupos(amostra::kChaveMDFe), QStringLiteral("135240000000001"),
          QStringLiteral("ABC1D23"), QStringLiteral("João da Silva"), QStringLiteral("18.500,00"),
          QStringLiteral("Paranaguá"), QStringLiteral("SEM VALOR FISCAL")})
        EXPECT_TRUE(texto.contains(esperado)) << qPrintable(esperado) << "\n" << qPrintable(texto);
    EXPECT_FALSE(texto.contains(QStringLiteral("CANCELADO")));

    // The bar code reads back as the key.
    const QString png = caminho(QStringLiteral("damdfe"));
    ASSERT_EQ(executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), pdf, png}),
              0);
    EXPECT_EQ(lerCodigos(png + QStringLiteral(".png"), QStringLiteral("code128")), amostra::kChaveMDFe);

    componente->EncerrarMDFe(amostra::kChaveMDFe, QStringLiteral("135240000000001"),
                             QStringLiteral("2024-03-05T14:08:00-03:00"), QStringLiteral("1"), QStringLiteral("2024-03-05"),
                             QStringLiteral("41"), QStringLiteral("4118204"), QStringLiteral("-03:00"), QString());
    componente->ExportarMDFe(xml, QString(), pdf, 1);
    EXPECT_TRUE(textoDoPdf(pdf).contains(QStringLiteral("ENCERRADO")));

    EXPECT_THROW(componente->ExportarMDFe(QString(), QString(), pdf, 1), kit::ErroKit);
    EXPECT_THROW(componente->ExportarMDFe(xml, QString(), pdf, 2), kit::ErroKit);
    EXPECT_THROW(componente->ExportarMDFe(xml, caminho(QStringLiteral("nao\\existe.rtm")), pdf, 1), kit::ErroKit);
}

TEST_F(EmailPdf, DamdfeShowsEveryDriverAndTrailerWholeAndTheQrCodeOfTheManifest)
{
    const QString chave = amostra::chave(58, 124);
    const QString nomeLongo = QStringLiteral("Francisco de Assis Albuquerque Cavalcanti Nogueira Filho");
    const QString tx2 =
        amostra::tx2MDFe(chave) +
        QStringLiteral("incluircondutor\r\nxNome_rodo_13=%1\r\nCPF_rodo_14=52998224725\r\nsalvarcondutor\r\n"
                       "incluircondutor\r\nxNome_rodo_13=Maria Aparecida Souza\r\nCPF_rodo_14=11144477735\r\n"
                       "salvarcondutor\r\n"
                       "incluirveicReboque\r\ncInt_rodo_16=703\r\nplaca_rodo_17=GHI3J45\r\ntara_rodo_18=5500\r\n"
                       "capKG_rodo_19=22000\r\ntpCar_rodo_43=02\r\nUF_rodo_44=PR\r\nsalvarveicReboque\r\n")
            .arg(nomeLongo);
    auto componente = mdfe();
    const QString assinado = componente->AssinarMDFe(componente->ConverterTx2ParaXml(tx2));
    componente->EnviarMDFeSincrono(assinado);
    const QString xml = lerArquivo(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-mdfe.xml"));
    ASSERT_FALSE(xml.isEmpty());
    const QString pdf = caminho(QStringLiteral("damdfe.pdf"));
    componente->ExportarMDFe(xml, QString(), pdf, 1);

    // pdftotext writes a table's cells one a line: each name and plate comes whole.
    const QString texto = textoDoPdf(pdf);
    for (const QString& esperado :
         {QStringLiteral("João da Silva"), nomeLongo, QStringLiteral("Maria Aparecida Souza"),
          QStringLiteral("123.456.789-09"), QStringLiteral("529.982.247-25"), QStringLiteral("111.444.777-35"),
          QStringLiteral("ABC1D23"), QStringLiteral("DEF2G34"), QStringLiteral("GHI3J45"), QStringLiteral("22.000")})
        EXPECT_TRUE(texto.contains(esperado)) << qPrintable(esperado) << "\n" << qPrintable(texto);

    // The QR code reads back as the manifest's qrCodMDFe.
    QDomDocument documento;
    ASSERT_TRUE(documento.setContent(xml));
    const QString qrCode = documento.elementsByTagName(QStringLiteral("qrCodMDFe")).at(0).toElement().text();
    EXPECT_TRUE(qrCode.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(qrCode.contains(QStringLiteral("chMDFe=") + chave));
    const QString png = caminho(QStringLiteral("damdfe-qr"));
    ASSERT_EQ(executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), pdf, png}),
              0);
    EXPECT_EQ(lerCodigos(png + QStringLiteral(".png"), QStringLiteral("qrcode")), qrCode);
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
    // The DACTE prints the CT-e's QR code, which reads back as its qrCodCTe.
    const QString qrCode = assinado.section(QStringLiteral("<qrCodCTe>"), 1).section(QStringLiteral("</qrCodCTe>"), 0, 0);
    EXPECT_TRUE(qrCode.contains(QStringLiteral("chCTe=") + amostra::kChaveCTe));
    const QString png = caminho(QStringLiteral("dacte-qr"));
    ASSERT_EQ(executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), dacte, png}),
              0);
    EXPECT_EQ(lerCodigos(png + QStringLiteral(".png"), QStringLiteral("qrcode")),
              QString(qrCode).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
}

// The consumer's coupon prints as the DANFE NFC-e: its QR code reads back as the coupon's qrCode,
// beside the detail of the sale, the change and the consultation by key at the state's address.
TEST_F(EmailPdf, TheDanfeNfceShowsTheCouponsQrCode)
{
    auto notas = nfe();
    notas->setIdCSC(amostra::kIdCsc);
    notas->setCSC(amostra::kCsc);
    const QString chave = amostra::chave(65, 601);
    const QString lote = notas->AssinarNota(notas->ConverterLoteParaXml(amostra::tx2NFCe(chave), QStringLiteral("lkTXTDataSet"),
                                                                        QStringLiteral("pl_009"), false));
    const QString pdf = caminho(QStringLiteral("danfe-nfce.pdf"));
    notas->ExportarDanfe(QStringLiteral("1"), lote, QString(), 1, pdf, false);
    const QString texto = textoDoPdf(pdf);
    for (const QString& esperado :
         {QStringLiteral("DANFE NFC-e"), QStringLiteral("SOJA EM GRAOS"), QStringLiteral("2.500,00"),
          QStringLiteral("Dinheiro"), QStringLiteral("2.550,00"), QStringLiteral("50,00"),
          QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"),
          QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("SEM VALOR FISCAL")})
        EXPECT_TRUE(texto.contains(esperado)) << qPrintable(esperado) << "\n" << qPrintable(texto);
    const QString qrCode = lote.section(QStringLiteral("<qrCode>"), 1).section(QStringLiteral("</qrCode>"), 0, 0);
    ASSERT_TRUE(qrCode.contains(QStringLiteral("?p=") + chave));
    const QString png = caminho(QStringLiteral("danfe-nfce-qr"));
    ASSERT_EQ(executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                    QStringLiteral("-singlefile"), pdf, png}),
              0);
    EXPECT_EQ(lerCodigos(png + QStringLiteral(".png"), QStringLiteral("qrcode")), qrCode);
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
    ASSERT_EQ(m_diario.impressoes().size(), 1);
    EXPECT_EQ(m_diario.impressoes().first().chave, amostra::kChaveMDFe);
    m_diario.falharImpressao(QStringLiteral("Matricial"), QStringLiteral("Impressora não encontrada: Matricial"));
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
