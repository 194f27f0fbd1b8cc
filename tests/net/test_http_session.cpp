#include "platform/net/http_session.h"
#include "standin/services/http/servidor_http.h"
#include "support/certificado_local.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class HttpSessionTest : public ::testing::Test
{
protected:
    HttpSessionTest()
        : servidor(QStringLiteral("eco"), [](const standin::RequisicaoGravada& r) {
              return RespostaHttp::texto(QStringLiteral("ok ") + r.caminho() + QLatin1Char(' ') + QString::fromUtf8(r.corpo));
          })
    {
        servidor.iniciar();
    }

    QUrl url(const QString& caminho) const { return QUrl(servidor.urlBase() + caminho); }

    standin::ServidorHttpGravado servidor;
};

TEST_F(HttpSessionTest, ItsRequestsShareOneConnectionWithTheirBodiesAndContentType)
{
    net::HttpSession sessao({.timeoutMs = 5000});
    for (const QByteArray corpo : {"<a/>", "<b/>", "<c/>"})
        EXPECT_EQ(sessao.post(url(QStringLiteral("/s")), corpo, "application/soap+xml; charset=utf-8").text(),
                  QStringLiteral("ok /s ") + QString::fromUtf8(corpo));
    EXPECT_EQ(sessao.connectionsOpened(), 1);
    const auto recebidas = servidor.requisicoes();
    ASSERT_EQ(recebidas.size(), 3);
    for (const standin::RequisicaoGravada& r : recebidas) {
        EXPECT_EQ(r.conexao, 1);
        EXPECT_EQ(r.metodo, "POST");
        EXPECT_EQ(r.cabecalho("Content-Type"), "application/soap+xml; charset=utf-8");
        EXPECT_TRUE(r.cabecalho("Expect").isEmpty());
    }
}

TEST_F(HttpSessionTest, FailuresRaiseWithTheirKindAndTheSessionServesTheNextRequest)
{
    RespostaHttp redireciona;
    redireciona.status = 302;
    redireciona.cabecalhos = {{"Location", "/outro?token=segredo"}};
    const struct
    {
        const char* caso;
        Roteiro roteiro;
        net::HttpError::Kind tipo;
        QString texto;
    } casos[] = {
        {"silent server", {.caminho = QStringLiteral("/x"), .atrasoMs = 5000}, net::HttpError::Kind::Timeout,
         QStringLiteral("Tempo esgotado aguardando a resposta de %1 (0,8 s).")},
        // Forty bytes, one every 100 ms: a server never silent for long does not extend the deadline.
        {"trickle",
         {.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QString(40, QLatin1Char('x'))), .gotejarMs = 100},
         net::HttpError::Kind::Timeout, QStringLiteral("Tempo esgotado")},
        {"reply past the limit",
         {.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QString(2000, QLatin1Char('x')))},
         net::HttpError::Kind::TooLarge, QStringLiteral("excede o limite de 1024 bytes")},
        {"redirect", {.caminho = QStringLiteral("/x"), .resposta = redireciona}, net::HttpError::Kind::Status,
         QStringLiteral("que não é seguido")},
        {"body cut halfway",
         {.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QString(400, QLatin1Char('x'))),
          .falha = Falha::CorpoParcial, .fixo = true},
         net::HttpError::Kind::Connection, QStringLiteral("resposta incompleta")},
        {"dropped before replying", {.caminho = QStringLiteral("/x"), .falha = Falha::DerrubarAntes, .fixo = true},
         net::HttpError::Kind::Connection, QStringLiteral("Falha de comunicação com %1:")},
    };
    net::HttpSession sessao({.timeoutMs = 800, .maxReplyBytes = 1024});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        servidor.roteirizar(c.roteiro);
        bool timerRodou = false;
        QTimer::singleShot(100, [&] { timerRodou = true; });
        QElapsedTimer relogio;
        relogio.start();
        try {
            sessao.post(url(QStringLiteral("/x")), "<a/>", "text/xml");
            ADD_FAILURE() << "sem erro";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), c.tipo) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString(c.texto).replace(QStringLiteral("%1"), servidor.urlBase() + QStringLiteral("/x"))))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
        }
        EXPECT_LT(relogio.elapsed(), 3000);
        // A long wait lets the application's timers run.
        if (c.tipo == net::HttpError::Kind::Timeout)
            EXPECT_TRUE(timerRodou);
        servidor.limparRoteiros();
        EXPECT_EQ(sessao.post(url(QStringLiteral("/y")), "<b/>", "text/xml").text(), QStringLiteral("ok /y <b/>"));
    }

    // An error status is the caller's to read; a server that is not there is refused.
    servidor.roteirizar({.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QStringLiteral("falhou"), 500)});
    EXPECT_EQ(sessao.post(url(QStringLiteral("/x")), "<a/>", "text/xml").status, 500);
    standin::ServidorHttpGravado parado(QStringLiteral("parado"), {});
    const quint16 porta = parado.iniciar();
    parado.parar();
    try {
        net::HttpSession({.timeoutMs = 2000}).post(QUrl(QStringLiteral("http://127.0.0.1:%1/y").arg(porta)), "<a/>", "text/xml");
        ADD_FAILURE() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Connection);
        EXPECT_TRUE(e.refused());
        EXPECT_TRUE(e.message().contains(QStringLiteral("conexão recusada"))) << e.message().toStdString();
    }
}

TEST(HttpSessionTls, TrustsOnlyTheAuthoritiesGivenAndPresentsTheClientCertificate)
{
    QTemporaryDir pasta, outraPasta;
    const CertificadoLocal local = CertificadoLocal::gerar(pasta.path());
    const CertificadoLocal outro = CertificadoLocal::gerar(outraPasta.path());
    if (!local.valido() || !outro.valido())
        GTEST_SKIP() << "openssl indisponível";
    standin::ServidorHttpGravado servidor(QStringLiteral("tls"), [](const standin::RequisicaoGravada&) {
        return RespostaHttp::texto(QStringLiteral("seguro"));
    });
    QSslConfiguration tls = local.configuracaoServidor();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    servidor.iniciar(0, tls);
    const QUrl url(servidor.urlBase() + QStringLiteral("/s"));

    const struct
    {
        const char* caso;
        QList<QSslCertificate> autoridades;
    } recusados[] = {{"the system's", {}}, {"another authority", {outro.certificado}}};
    for (const auto& c : recusados) {
        SCOPED_TRACE(c.caso);
        try {
            net::HttpSession({.timeoutMs = 5000,
                              .caCertificates = c.autoridades,
                              .clientCertificate = outro.certificado,
                              .clientKey = outro.chave})
                .post(url, "<a/>", "text/xml");
            ADD_FAILURE() << "aceitou um certificado de ninguém";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), net::HttpError::Kind::Tls) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não foi aceito: não foi emitido por uma autoridade")))
                << e.message().toStdString();
        }
    }
    EXPECT_TRUE(servidor.requisicoes().isEmpty());

    net::HttpSession sessao(
        {.timeoutMs = 5000, .caCertificates = {local.certificado}, .clientCertificate = outro.certificado, .clientKey = outro.chave});
    EXPECT_EQ(sessao.post(url, "<a/>", "text/xml").text(), QStringLiteral("seguro"));
    ASSERT_EQ(servidor.requisicoes().size(), 1);
    EXPECT_EQ(servidor.requisicoes()[0].certificadoCliente, outro.certificado);
}

} // namespace
