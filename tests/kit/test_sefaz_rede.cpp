#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/kit.h"
#include "platform/kit/operacao_kit.h"
#include "platform/net/http_client.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "standin/services/http/certificado_tls.h"
#include "standin/services/sefaz/servidor_sefaz.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <memory>
#include <vector>

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

namespace {

QString valorNaResposta(const QString& xml, const QString& nome)
{
    const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return expressao.match(xml).captured(1);
}

// The kit against the authority's stand-in over loopback HTTPS: the real transport, the company's
// certificate on the connection, the stand-in's certificate trusted through the INI.
class SefazRede : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        m_autoridade.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
        confiarNaRaiz(m_autoridade);
        m_servidor.iniciar();
        m_pem = caminho(QStringLiteral("sefaz.pem"));
        m_servidor.gravarCertificado(m_pem);
        standin::sefaz::apontarKitParaSefaz(m_ini, kit::TipoDocumento::MDFe, m_servidor.urlBase(), m_pem);
        QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/TempoLimite"), 3);
    }

    standin::sefaz::SefazSimulada m_autoridade;
    standin::ServidorSefaz m_servidor{m_autoridade};
    kit::TransporteEmUso m_rede{kit::transporteHttps()};
    QString m_pem;
};

TEST_F(SefazRede, TheSendIsASoap12EnvelopeWithItsHeaderAndTheManifestCompressedOnTheCompanysCertificate)
{
    auto componente = mdfe();
    const QString assinado = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    const QString resposta = componente->EnviarMDFeSincrono(assinado);
    EXPECT_EQ(valorNaResposta(resposta, QStringLiteral("cStat")), QStringLiteral("100")) << qPrintable(resposta);

    const auto recebidas = m_servidor.http().requisicoes(QStringLiteral("/SVRS/homologacao/MDFeRecepcaoSinc"));
    ASSERT_EQ(recebidas.size(), 1);
    const standin::RequisicaoGravada& r = recebidas.first();
    EXPECT_EQ(r.metodo, "POST");
    EXPECT_EQ(r.cabecalho("Content-Type"),
              "application/soap+xml; charset=utf-8; action=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc/mdfeRecepcao\"");
    EXPECT_TRUE(r.certificadoCliente.subjectInfo(QSslCertificate::CommonName).value(0).endsWith(QStringLiteral("12345678000195")));
    const kit::ConteudoEnvelope envelope = kit::lerEnvelope(r.corpo, 1024 * 1024, 64);
    EXPECT_TRUE(r.corpo.contains("http://www.w3.org/2003/05/soap-envelope"));
    EXPECT_EQ(envelope.elemento, QStringLiteral("mdfeDadosMsg"));
    EXPECT_EQ(envelope.espacoNomes, QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc"));
    EXPECT_EQ(envelope.cUF, QStringLiteral("35"));
    EXPECT_EQ(envelope.versaoDados, QStringLiteral("3.00"));
    ASSERT_TRUE(envelope.documentoEmTexto);
    EXPECT_TRUE(QByteArray::fromBase64(envelope.documento.toLatin1()).startsWith("\x1f\x8b")); // gzip
    EXPECT_EQ(kit::descompactarBase64(envelope.documento, 1024 * 1024), kit::semDeclaracao(assinado).trimmed());
    // The reply is the retMDFe inside the service's result element.
    EXPECT_TRUE(r.respostaCorpo.contains("<mdfeRecepcaoResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc\"><retMDFe"));
}

TEST_F(SefazRede, AClientWithoutCertificateOutsideTheRootOrWithAnotherCompanysIsRefused)
{
    // Without a certificate the handshake fails with the server's alert, which the client names as
    // its cause; the service reads nothing.
    net::HttpClient anonimo;
    anonimo.setCaCertificates({m_servidor.certificado().certificado});
    anonimo.setErrorOnStatus(false);
    try {
        anonimo.post(QUrl(m_servidor.urlBase() + QStringLiteral("/SVRS/homologacao/MDFeStatusServico")), "<x/>",
                     "application/soap+xml");
        ADD_FAILURE() << "um cliente sem certificado foi atendido";
    } catch (const net::HttpError& erro) {
        EXPECT_TRUE(erro.message().contains(QStringLiteral("exige o certificado digital do cliente"))) << qPrintable(erro.message());
        EXPECT_TRUE(erro.message().contains(QStringLiteral("alert"))) << qPrintable(erro.message());
    }
    EXPECT_TRUE(m_servidor.http().requisicoes().isEmpty());

    // A certificate with the emitter's CNPJ that no trusted root issued (self-signed): 285, nothing
    // processed.
    auto componente = mdfe();
    const QString assinado = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    componente->setCaminhoCertificado(certificadoSemRaiz());
    const QString semRaiz = componente->EnviarMDFeSincrono(assinado);
    EXPECT_EQ(valorNaResposta(semRaiz, QStringLiteral("cStat")), QStringLiteral("285")) << qPrintable(semRaiz);
    EXPECT_FALSE(m_autoridade.inspecao().estado(amostra::kChaveMDFe).existe);

    // Another company's certificate on the connection: the emitter's CNPJ root is not its own.
    componente->setCaminhoCertificado(certificadoOutroCnpj());
    const QString resposta = componente->EnviarMDFeSincrono(assinado);
    EXPECT_EQ(valorNaResposta(resposta, QStringLiteral("cStat")), QStringLiteral("213")) << qPrintable(resposta);
    EXPECT_FALSE(m_autoridade.inspecao().estado(amostra::kChaveMDFe).existe);
    EXPECT_EQ(m_autoridade.inspecao().atendimentos().value(1).cnpjCertificado, QStringLiteral("47382915000172"));
}

TEST_F(SefazRede, TheKitRefusesAServerItDoesNotTrustAndSaysWhy)
{
    // The trust store names another authority: the stand-in's certificate chains to none.
    const standin::CertificadoTls outra = standin::gerarCertificadoTls(QStringLiteral("Outra autoridade"));
    const QString pem = caminho(QStringLiteral("outra.pem"));
    QFile arquivo(pem);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(outra.certificado.toPem());
    arquivo.close();
    QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/AutoridadesCertificadoras"), pem);

    const QString resposta = mdfe()->StatusServico();
    EXPECT_TRUE(resposta.startsWith(QStringLiteral("EXCEPTION|ErroCertificado|"))) << qPrintable(resposta);
    EXPECT_TRUE(resposta.contains(QStringLiteral("não foi aceito"))) << qPrintable(resposta);
    EXPECT_TRUE(m_servidor.http().requisicoes().isEmpty());
}

TEST_F(SefazRede, AReplyLostAfterTheAuthorityAcceptedIsFoundByTheQuery)
{
    Resultado perdida;
    perdida.tipo = Resultado::RespostaPerdida;
    m_autoridade.roteiro().proxima(Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"), amostra::kChaveMDFe, perdida);
    auto componente = mdfe();
    const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
    EXPECT_TRUE(envio.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(envio);
    EXPECT_TRUE(envio.contains(QStringLiteral("Tempo esgotado"))) << qPrintable(envio);
    EXPECT_FALSE(QFile::exists(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml")));

    const QString consulta = componente->ConsultarMDFe(amostra::kChaveMDFe);
    EXPECT_EQ(valorNaResposta(consulta, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(valorNaResposta(consulta, QStringLiteral("nProt")), QStringLiteral("135240000000001"));
    // The authorised file is there as after a direct authorisation: the signed manifest kept
    // before it left, with the protocol the query gave.
    const QString arquivo = lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml"));
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<nProt>135240000000001</nProt>")));
    EXPECT_EQ(m_autoridade.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).size(), 1);
}

TEST_F(SefazRede, RepliesTooDeepOrTooLargeAreRefusedBeforeAnythingReadsThem)
{
    // A server at the authority's address that answers what no schema allows.
    QByteArray profunda = kit::montarEnvelopeResposta(*kit::servicoSefaz(kit::TipoDocumento::MDFe, kit::OperacaoSefaz::Status),
                                                      QString());
    const QByteArray aninhado = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
    profunda.replace("</mdfeStatusServicoMDFResult>", aninhado + "</mdfeStatusServicoMDFResult>");
    const QByteArray grande = QByteArray(3 * 1024 * 1024, ' ');
    standin::ServidorHttpGravado falso(QStringLiteral("falso"), [&](const standin::RequisicaoGravada& r) {
        return standin::RespostaHttp::binario(r.caminho().endsWith(QLatin1String("grande")) ? grande : profunda,
                                              "application/soap+xml");
    });
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_servidor.certificado().certificado);
    tls.setPrivateKey(m_servidor.certificado().chave);
    falso.iniciar(0, tls);
    QSettings ini(m_ini, QSettings::IniFormat);
    ini.setValue(QStringLiteral("SVRS-Homologacao/MDFeStatusServico"), falso.urlBase() + QStringLiteral("/profunda"));
    ini.setValue(QStringLiteral("SVRS-Homologacao/MDFeConsulta"), falso.urlBase() + QStringLiteral("/grande"));
    ini.sync();

    auto componente = mdfe();
    const QString status = componente->StatusServico();
    EXPECT_TRUE(status.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(status.left(300));
    EXPECT_TRUE(status.contains(QStringLiteral("níveis"))) << qPrintable(status.left(300));
    const QString consulta = componente->ConsultarMDFe(amostra::kChaveMDFe);
    EXPECT_TRUE(consulta.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(consulta.left(300));
    EXPECT_TRUE(consulta.contains(QStringLiteral("excede o limite"))) << qPrintable(consulta.left(300));
}

TEST_F(SefazRede, OnlyAServiceStartedForTestsIsScriptedOverTheWire)
{
    net::HttpClient cliente;
    cliente.setCaCertificates({m_servidor.certificado().certificado});
    const kit::CredenciaisTls credenciais = kit::credenciaisTls(certificado(), amostra::kSenha);
    cliente.setClientCertificate(credenciais.certificado, credenciais.chave);
    cliente.setErrorOnStatus(false);
    const QByteArray cenario = R"({"regras": [{"componente": "mdfe", "operacao": "EnviarMDFeSincrono", "chave": "*",
                                               "resultado": {"tipo": "Http500", "mensagem": "indisponivel"}}]})";
    const QUrl endereco(m_servidor.urlBase() + QStringLiteral("/simulador/cenario"));
    // The demo's service: no client scripts it.
    EXPECT_EQ(cliente.post(endereco, cenario, "application/json").status, 404);
    auto componente = mdfe();
    EXPECT_EQ(valorNaResposta(enviarMDFe(*componente, amostra::chave(58, 130)), QStringLiteral("cStat")), QStringLiteral("100"));

    m_servidor.setRoteiroPelaRede(true);
    const net::HttpReply resposta = cliente.post(endereco, cenario, "application/json");
    EXPECT_EQ(resposta.status, 204);
    const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
    EXPECT_TRUE(envio.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(envio);
    EXPECT_TRUE(envio.contains(QStringLiteral("HTTP 500"))) << qPrintable(envio);
    EXPECT_EQ(valorNaResposta(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(SefazRede, ABatchTravelsOnOneConnectionAndANewOneFollowsOnlyAFailureOrTheBatchsEnd)
{
    QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/TempoLimite"), 1);
    auto componente = mdfe();
    const auto conexoes = [this] {
        QSet<int> numeros;
        for (const standin::RequisicaoGravada& r : m_servidor.http().requisicoes())
            numeros.insert(r.conexao);
        return numeros.size();
    };
    {
        const kit::OperacaoKit lote;
        for (int numero = 301; numero <= 303; ++numero)
            EXPECT_EQ(valorNaResposta(enviarMDFe(*componente, amostra::chave(58, numero)), QStringLiteral("cStat")),
                      QStringLiteral("100"));
        EXPECT_EQ(valorNaResposta(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("107"));
        EXPECT_EQ(m_servidor.http().requisicoes().size(), 4);
        EXPECT_EQ(conexoes(), 1);

        // The connection of a failed exchange is not trusted again.
        Resultado semResposta;
        semResposta.tipo = Resultado::TempoEsgotado;
        m_autoridade.roteiro().proxima(Componente::MDFe, QStringLiteral("StatusServico"), QStringLiteral("*"), semResposta);
        EXPECT_TRUE(componente->StatusServico().startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|")));
        EXPECT_EQ(valorNaResposta(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("107"));
        EXPECT_EQ(conexoes(), 2);
    }
    // The batch's connection ended with it: a call after it opens its own.
    EXPECT_EQ(valorNaResposta(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    EXPECT_EQ(conexoes(), 3);
}

TEST_F(SefazRede, ABatchWhoseConnectionTheServerClosedGoesOnOverANewOne)
{
    // The server closes a kept connection idle for 300 ms, as servers do after their keep-alive time.
    standin::LimitesHttp limites;
    limites.corpo = 2 * 1024 * 1024;
    limites.esperaMs = 300;
    m_servidor.http().setLimites(limites);
    auto componente = mdfe();
    const kit::OperacaoKit lote;
    EXPECT_EQ(valorNaResposta(enviarMDFe(*componente, amostra::chave(58, 311)), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(valorNaResposta(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    QThread::msleep(700);
    // The next manifest is sent, not failed, and goes on a second connection that the rest shares.
    EXPECT_EQ(valorNaResposta(enviarMDFe(*componente, amostra::chave(58, 312)), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(valorNaResposta(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("107"));
    QList<int> conexoes;
    for (const standin::RequisicaoGravada& r : m_servidor.http().requisicoes())
        conexoes.append(r.conexao);
    EXPECT_EQ(conexoes, QList<int>({1, 1, 2, 2}));
}

TEST_F(SefazRede, IdleConnectionsDoNotHoldBackANewClientsHandshake)
{
    // Connections opened and left silent before their handshake, as idle clients and port scanners
    // leave them: the server takes them all.
    std::vector<std::unique_ptr<QTcpSocket>> ociosas;
    for (int i = 0; i < 300; ++i) {
        ociosas.push_back(std::make_unique<QTcpSocket>());
        ociosas.back()->connectToHost(QHostAddress::LocalHost, m_servidor.porta());
    }
    int conectadas = 0;
    for (const auto& ociosa : ociosas)
        conectadas += ociosa->waitForConnected(2000) ? 1 : 0;
    EXPECT_EQ(conectadas, 300);
    // A new client is served within the kit's deadline (3 s here), while the idle ones still wait
    // for their handshake's time to run out.
    const QString status = mdfe()->StatusServico();
    EXPECT_EQ(valorNaResposta(status, QStringLiteral("cStat")), QStringLiteral("107")) << qPrintable(status);
}

} // namespace

// Every way the authority's service can fail a send: the kit answers an exception naming the cause,
// never a status of the authority, and keeps no authorised file.
TEST_F(SefazRede, EveryFailureOfTheServiceIsAnExceptionWithItsCauseAndNoAuthorisation)
{
    QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/TempoLimite"), 1);
    const struct
    {
        const char* caso;
        std::function<void()> preparar;
        QString tipo;  // the exception's kind
        QString causa; // in its text
    } casos[] = {
        {"untrusted server",
         [&] {
             const standin::CertificadoTls outra = standin::gerarCertificadoTls(QStringLiteral("Outra autoridade"));
             const QString pem = caminho(QStringLiteral("outra.pem"));
             QFile arquivo(pem);
             ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
             arquivo.write(outra.certificado.toPem());
             arquivo.close();
             QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/AutoridadesCertificadoras"), pem);
         },
         QStringLiteral("ErroCertificado"), QStringLiteral("não foi aceito")},
        {"500",
         [&] {
             m_servidor.http().roteirizar(
                 {.metodo = "POST", .resposta = standin::RespostaHttp::texto(QStringLiteral("indisponível"), 500), .fixo = true});
         },
         QStringLiteral("ErroComunicacao"), QStringLiteral("HTTP 500")},
        {"unreadable reply",
         [&] {
             m_servidor.http().roteirizar({.metodo = "POST",
                                           .resposta = standin::RespostaHttp::binario("<html>manutenção</html>", "text/html"),
                                           .fixo = true});
         },
         QStringLiteral("ErroComunicacao"), QString()},
        {"reply cut halfway",
         [&] { m_servidor.http().roteirizar({.metodo = "POST", .falha = standin::Falha::CorpoParcial, .fixo = true}); },
         QStringLiteral("ErroComunicacao"), QString()},
        {"slow", [&] { m_servidor.http().roteirizar({.metodo = "POST", .atrasoMs = 2500, .fixo = true}); },
         QStringLiteral("ErroComunicacao"), QStringLiteral("Tempo esgotado")},
        // Last: nothing listens after it.
        {"service down", [&] { m_servidor.parar(); }, QStringLiteral("ErroComunicacao"), QStringLiteral("conexão recusada")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.preparar();
        auto componente = mdfe();
        const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
        EXPECT_TRUE(envio.startsWith(QStringLiteral("EXCEPTION|") + c.tipo + QLatin1Char('|'))) << qPrintable(envio.left(300));
        EXPECT_TRUE(envio.contains(c.causa)) << qPrintable(envio.left(300));
        EXPECT_GT(envio.section(QLatin1Char('|'), 2).trimmed().size(), 10) << qPrintable(envio.left(300));
        EXPECT_FALSE(envio.contains(QStringLiteral("<cStat>"))) << qPrintable(envio.left(300));
        EXPECT_FALSE(QFile::exists(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml")));

        // The next case meets the service as it was.
        m_servidor.http().limparRoteiros();
        QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/AutoridadesCertificadoras"), m_pem);
    }
}
