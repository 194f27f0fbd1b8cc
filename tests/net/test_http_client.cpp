/*
 * Exercises net::HttpClient against recording HTTP servers that the tests start themselves. The
 * fixture's server echoes the request path unless a test scripts another answer for it with
 * roteirizar, which has to happen before the request. After the call a test compares the reply, or
 * the kind of HttpError thrown, with the requests the server recorded. These pile up until they
 * are cleared, so tests that send several requests clear them in between or count them. The TLS
 * test builds its own server and clients, because trust in a certificate is what it varies.
 */
#include "platform/net/http_client.h"
#include "standin/services/http/servidor_http.h"
#include "support/certificado_local.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

// Server and client are new for each test, so a timeout or an error setting changed in one does
// not reach the next.
class HttpClientTest : public ::testing::Test
{
protected:
    HttpClientTest()
        : servidor(QStringLiteral("eco"), [](const standin::RequisicaoGravada& r) {
              // caminho() leaves out the query: a request for /a/b?x=1 is answered with "ok /a/b".
              return RespostaHttp::texto(QStringLiteral("ok ") + r.caminho());
          })
    {
        servidor.iniciar();
    }

    QUrl url(const QString& caminho) const { return QUrl(servidor.urlBase() + caminho); }

    standin::ServidorHttpGravado servidor;
    net::HttpClient cliente;
};

TEST(FormEncoding, EncodesEveryByteButTheUnreservedOnes)
{
    // A space becomes "+", so a real plus has to be written %2B. Other characters are encoded byte
    // by byte in UTF-8, as in ã to %C3%A3, and a line break keeps both its bytes as %0D%0A.
    const struct
    {
        QString texto;
        QByteArray codificado;
    } casos[] = {
        {QStringLiteral("abcXYZ019*-._"), "abcXYZ019*-._"},
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("a+b&c=d;e%f"), "a%2Bb%26c%3Dd%3Be%25f"},
        {QStringLiteral("Erro na emissão, 2/3"), "Erro+na+emiss%C3%A3o%2C+2%2F3"},
        {QStringLiteral("linha1\r\nlinha2"), "linha1%0D%0Alinha2"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(net::formEncode(caso.texto), caso.codificado) << caso.texto.toStdString();
        EXPECT_EQ(net::formDecode(caso.codificado), caso.texto);
    }
    // Decoding takes both spellings of a space, though encoding writes just the plus.
    EXPECT_EQ(net::formDecode("a%20b+c"), QStringLiteral("a b c"));
    const net::FormFields campos = net::formDecodeFields("getconfig&Modo=FSDA&vazio=");
    ASSERT_EQ(campos.size(), 3);
    // A field without "=" has a null value, whereas "vazio=" has an empty one that is not null.
    // Code that tells the two apart depends on this.
    EXPECT_TRUE(campos[0].second.isNull());
    EXPECT_EQ(campos[1].second, QStringLiteral("FSDA"));
    EXPECT_TRUE(!campos[2].second.isNull() && campos[2].second.isEmpty());
}

TEST_F(HttpClientTest, SendsItsHeadersAsGivenAndAnOwnCookieExactly)
{
    cliente.setHeader("Accept", "*/*");
    cliente.setHeader("Cookie", "ManagerAPIWeb=cnpj=1&grupo=g;");
    cliente.setHeader("Accept", "text/plain"); // replaces, keeps the place
    const net::HttpReply reply = cliente.get(url(QStringLiteral("/a/b?x=1&y=a%2Cb")));

    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.text(), QStringLiteral("ok /a/b"));
    const auto recebidas = servidor.requisicoes();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_EQ(recebidas[0].metodo, "GET");
    // The query goes out as written: %2C is not turned back into a comma.
    EXPECT_EQ(recebidas[0].alvo, "/a/b?x=1&y=a%2Cb");
    // The value holds "&", a second "=" and a closing ";", none of which may be split off or
    // tidied away.
    EXPECT_EQ(recebidas[0].cabecalho("Cookie"), "ManagerAPIWeb=cnpj=1&grupo=g;");
    EXPECT_EQ(recebidas[0].cabecalho("Accept"), "text/plain");
    EXPECT_TRUE(recebidas[0].cabecalho("Content-Encoding").isEmpty());
}

TEST_F(HttpClientTest, PostsFormsEncodedOnce)
{
    cliente.postForm(url(QStringLiteral("/f")), {{QStringLiteral("Justificativa"), QStringLiteral("a&b=c ç")},
                                                  {QStringLiteral("CNPJ"), QStringLiteral("123")}});
    const auto r = servidor.requisicoes().value(0);
    EXPECT_EQ(r.metodo, "POST");
    // Encoding twice would turn %26 into %2526. The fields also keep the order in which they were
    // given.
    EXPECT_EQ(r.corpo, "Justificativa=a%26b%3Dc+%C3%A7&CNPJ=123");
    EXPECT_EQ(r.cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    // The lookup finds the field despite the lower-case initial and returns the decoded value.
    EXPECT_EQ(r.valorCorpo(QStringLiteral("justificativa")), QStringLiteral("a&b=c ç"));
}

TEST_F(HttpClientTest, EveryVerbCarriesItsBodyAndContentType)
{
    using Envio = net::HttpReply (net::HttpClient::*)(const QUrl&, const QByteArray&, const QByteArray&);
    // The shared pointer type lets one loop send the same body and content type through every
    // verb, including GET and DELETE, which usually have no body.
    const struct
    {
        QByteArray verbo;
        Envio envio;
    } casos[] = {
        {"GET", static_cast<Envio>(&net::HttpClient::get)},
        {"POST", &net::HttpClient::post},
        {"PUT", &net::HttpClient::put},
        {"PATCH", &net::HttpClient::patch},
        {"DELETE", &net::HttpClient::deleteResource},
    };
    for (const auto& caso : casos) {
        // Cleared so that entry 0 is this round's request. If none arrived, value(0) gives an
        // empty record and the checks fail without reading out of range.
        servidor.limparRequisicoes();
        const net::HttpReply reply =
            (cliente.*caso.envio)(url(QStringLiteral("/v/") + QString::fromLatin1(caso.verbo)), " {\"a\":1}", "application/json");
        EXPECT_EQ(reply.status, 200);
        const auto r = servidor.requisicoes().value(0);
        EXPECT_EQ(r.metodo, caso.verbo);
        // The leading space shows that the body is sent byte for byte, not parsed and written
        // anew.
        EXPECT_EQ(r.corpo, " {\"a\":1}") << caso.verbo.constData();
        EXPECT_EQ(r.cabecalho("Content-Type"), "application/json") << caso.verbo.constData();
    }
    servidor.limparRequisicoes();
    cliente.deleteResource(url(QStringLiteral("/sem-corpo")));
    cliente.get(url(QStringLiteral("/sem-corpo")));
    // Without a body there must be no Content-Type either.
    for (const auto& r : servidor.requisicoes()) {
        EXPECT_TRUE(r.corpo.isEmpty());
        EXPECT_TRUE(r.cabecalho("Content-Type").isEmpty());
    }
}

TEST_F(HttpClientTest, ASilentServerTimesOutAndTheWindowKeepsRunningMeanwhile)
{
    // The answer would come after 5 s, far beyond the client's limit of 300 ms.
    servidor.roteirizar({.caminho = QStringLiteral("/lento"), .atrasoMs = 5000});
    cliente.setTimeoutMs(300);
    bool timerRodou = false;
    // Can fire only if events are processed while get() is waiting, which is what keeps a window
    // alive during a request.
    QTimer::singleShot(50, [&] { timerRodou = true; });

    QElapsedTimer relogio;
    relogio.start();
    try {
        cliente.get(url(QStringLiteral("/lento?senha=x")));
        FAIL() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Timeout);
        // The limit is shown in seconds with a decimal comma, 300 ms as 0,3 s. The address appears
        // without its query, so a password passed there does not end up in a message or log.
        EXPECT_EQ(e.message(), QStringLiteral("Tempo esgotado aguardando a resposta de %1 (0,3 s).")
                                   .arg(servidor.urlBase() + QStringLiteral("/lento")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("senha")));
    }
    // Well above the limit of 300 ms to allow for a slow machine, yet below the 5 s that waiting
    // for the answer would take.
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_TRUE(timerRodou);
    // The client serves the next request.
    EXPECT_EQ(cliente.get(url(QStringLiteral("/depois"))).text(), QStringLiteral("ok /depois"));
}

TEST_F(HttpClientTest, ATrickleDoesNotExtendTheDeadline)
{
    // Forty bytes, one every 150 ms: six seconds of a server that is never silent for long.
    servidor.roteirizar({.caminho = QStringLiteral("/gotas"),
                         .resposta = RespostaHttp::texto(QString(40, QLatin1Char('x'))),
                         .gotejarMs = 150});
    // The gaps of 150 ms never reach this limit, so a timer restarted by each byte would let all 6
    // s pass. The limit has to count from the start of the request.
    cliente.setTimeoutMs(1000);
    try {
        cliente.get(url(QStringLiteral("/gotas")));
        FAIL() << "a resposta em gotas passou do prazo";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Timeout) << e.message().toStdString();
    }
}

TEST_F(HttpClientTest, ARedirectNotFollowedIsAnError)
{
    // A second server has another port and so counts as a different origin, to which the client
    // does not follow a redirect.
    standin::ServidorHttpGravado outro(QStringLiteral("outro"), [](const standin::RequisicaoGravada&) {
        return RespostaHttp::texto(QStringLiteral("outro servidor"));
    });
    outro.iniciar();
    RespostaHttp redireciona;
    redireciona.status = 302;
    redireciona.cabecalhos = {{"Location", (outro.urlBase() + QStringLiteral("/destino?token=segredo")).toUtf8()}};
    servidor.roteirizar({.caminho = QStringLiteral("/busca"), .resposta = redireciona});
    // Even with status errors switched off the 302 must raise, or the caller would take the
    // redirect's body for the answer.
    cliente.setErrorOnStatus(false);
    try {
        cliente.get(url(QStringLiteral("/busca")));
        FAIL() << "o redirecionamento não seguido passou por resposta";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Status);
        EXPECT_EQ(e.status(), 302);
        // The message names the target so that the cause can be found, but drops its query, where
        // the token is.
        EXPECT_TRUE(e.message().contains(outro.urlBase() + QStringLiteral("/destino"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
    }
    // The other server was not contacted at all.
    EXPECT_TRUE(outro.requisicoes().isEmpty());

    // On the same server the redirect is followed.
    redireciona.cabecalhos = {{"Location", "/aqui"}};
    servidor.roteirizar({.caminho = QStringLiteral("/busca"), .resposta = redireciona});
    // Nothing is scripted for /aqui, so the echo proves that the second request was made.
    EXPECT_EQ(cliente.get(url(QStringLiteral("/busca"))).text(), QStringLiteral("ok /aqui"));
}

TEST_F(HttpClientTest, TransportFailuresAndErrorStatusesRaiseWithTheirKind)
{
    // A connection dropped before any answer has status 0; an HTTP error carries the server's own
    // status.
    const struct
    {
        Roteiro roteiro;
        net::HttpError::Kind tipo;
        int status;
    } casos[] = {
        {{.caminho = QStringLiteral("/x"), .falha = Falha::DerrubarAntes, .fixo = true},
         net::HttpError::Kind::Connection, 0},
        {{.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QStringLiteral("falhou"), 500)},
         net::HttpError::Kind::Status, 500},
        {{.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QStringLiteral("nada"), 404)},
         net::HttpError::Kind::Status, 404},
    };
    for (const auto& caso : casos) {
        servidor.roteirizar(caso.roteiro);
        try {
            cliente.get(url(QStringLiteral("/x")));
            ADD_FAILURE() << "sem erro";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), caso.tipo) << e.message().toStdString();
            // The server accepted the connection and then dropped it, so this is a connection
            // error but not a refusal.
            EXPECT_FALSE(e.refused());
            EXPECT_EQ(e.status(), caso.status);
            EXPECT_TRUE(e.message().contains(servidor.urlBase() + QStringLiteral("/x")));
        }
        // All cases use the path /x, and a script left behind could answer the next one.
        servidor.limparRoteiros();
    }
    servidor.roteirizar({.caminho = QStringLiteral("/x"), .resposta = RespostaHttp::texto(QStringLiteral("n"), 404)});
    // With status errors off, the same 404 comes back as an ordinary reply for the caller to
    // judge.
    cliente.setErrorOnStatus(false);
    EXPECT_EQ(cliente.get(url(QStringLiteral("/x"))).status, 404);

    // Started and stopped again to obtain a port on which nobody listens any more. Its handler can
    // stay empty because no request reaches it.
    standin::ServidorHttpGravado parado(QStringLiteral("parado"), {});
    const quint16 porta = parado.iniciar();
    parado.parar();
    try {
        cliente.get(QUrl(QStringLiteral("http://127.0.0.1:%1/y").arg(porta)));
        ADD_FAILURE() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Connection);
        // Both failures are of kind Connection; refused() is what separates a server that is not
        // running from one that broke off.
        EXPECT_TRUE(e.refused());
    }
}

TEST_F(HttpClientTest, DownloadsWholeFilesOnly)
{
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("a.pdf"));
    servidor.roteirizar({.caminho = QStringLiteral("/a.pdf"),
                         .resposta = RespostaHttp::binario("%PDF-1.4 conteudo", "application/pdf")});
    // The last argument limits the size in bytes; this file has 17 and fits.
    cliente.download(url(QStringLiteral("/a.pdf")), destino, 1000);
    QFile arquivo(destino);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), "%PDF-1.4 conteudo");

    const QString outro = pasta.filePath(QStringLiteral("b.pdf"));
    servidor.roteirizar({.caminho = QStringLiteral("/b.pdf"), .resposta = RespostaHttp::texto(QStringLiteral("x"), 404)});
    // The body of an error page must not be saved under the name of the requested file.
    EXPECT_THROW(cliente.download(url(QStringLiteral("/b.pdf")), outro, 1000), net::HttpError);
    servidor.roteirizar({.caminho = QStringLiteral("/b.pdf"),
                         .resposta = RespostaHttp::binario(QByteArray(5000, 'x'), "application/pdf")});
    // 5000 bytes against a limit of 1000: the download is given up and reported with a kind of its
    // own.
    try {
        cliente.download(url(QStringLiteral("/b.pdf")), outro, 1000);
        ADD_FAILURE() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::TooLarge);
    }
    servidor.roteirizar({.caminho = QStringLiteral("/b.pdf"),
                         .resposta = RespostaHttp::binario("%PDF-1.4 parcial e mais", "application/pdf"),
                         .falha = Falha::CorpoParcial,
                         .fixo = true});
    // A body that breaks off midway counts as a failure, not as a shorter file.
    EXPECT_THROW(cliente.download(url(QStringLiteral("/b.pdf")), outro, 1000), net::HttpError);
    // Checked once after all three failures: neither b.pdf nor a partial file under another name
    // is left beside the good download.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.pdf")});
}

TEST(HttpClientTls, VerifiesTheServersCertificate)
{
    QTemporaryDir pasta;
    // The certificate is made for this run and signed by no authority the system knows. Making it
    // needs openssl, so the test is skipped where that is missing.
    const CertificadoLocal local = CertificadoLocal::gerar(pasta.path());
    if (!local.valido())
        GTEST_SKIP() << "openssl indisponível";
    standin::ServidorHttpGravado servidor(QStringLiteral("tls"), [](const standin::RequisicaoGravada&) {
        return RespostaHttp::texto(QStringLiteral("seguro"));
    });
    servidor.iniciar(0, local.configuracaoServidor());
    // Had the server come up without TLS, the checks below would prove nothing.
    ASSERT_TRUE(servidor.urlBase().startsWith(QLatin1String("https://")));
    const QUrl url(servidor.urlBase() + QStringLiteral("/s"));

    net::HttpClient semConfianca;
    semConfianca.setTimeoutMs(5000);
    try {
        semConfianca.get(url);
        FAIL() << "aceitou um certificado de ninguém";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Tls) << e.message().toStdString();
    }
    // The handshake failed before anything was sent, so neither address nor headers reached the
    // unverified server.
    EXPECT_TRUE(servidor.requisicoes().isEmpty());

    net::HttpClient comConfianca;
    comConfianca.setTimeoutMs(5000);
    // The one difference from the first client is this added certificate, so the success below is
    // due to it and not to a check that was switched off.
    comConfianca.addCaCertificates({local.certificado});
    EXPECT_EQ(comConfianca.get(url).text(), QStringLiteral("seguro"));
    EXPECT_EQ(servidor.requisicoes().size(), 1);
}

} // namespace
