#include "standin/services/http/servidor_http.h"

#include <QTcpSocket>
#include <atomic>
#include <gtest/gtest.h>

using standin::LimitesHttp;
using standin::RespostaHttp;

namespace {

// The loopback stand-in spoken to byte by byte, as a careless or hostile client would.
class ServidorHttpTest : public ::testing::Test
{
protected:
    ServidorHttpTest()
        : servidor(QStringLiteral("bruto"), [this](const standin::RequisicaoGravada& r) {
              ++atendidas;
              return RespostaHttp::texto(QStringLiteral("%1 %2 bytes").arg(QString::fromLatin1(r.metodo)).arg(r.corpo.size()));
          })
    {
        LimitesHttp limites;
        limites.corpo = 1000;
        limites.esperaMs = 1500;
        servidor.setLimites(limites);
        servidor.iniciar();
    }

    // Writes the bytes and reads until the server closes (or nothing more comes).
    QByteArray trocar(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), servidor.porta());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        QByteArray resposta;
        while (socket.waitForReadyRead(5000))
            resposta += socket.readAll();
        resposta += socket.readAll();
        return resposta;
    }

    static int status(const QByteArray& resposta) { return resposta.mid(9, 3).toInt(); }

    std::atomic<int> atendidas = 0;
    standin::ServidorHttpGravado servidor;
};

TEST_F(ServidorHttpTest, RefusesWhatARealServerRefusesBeforeAnyHandlerSeesIt)
{
    const struct
    {
        const char* caso;
        QByteArray pedido;
        int status;
    } casos[] = {
        {"método desconhecido", "BREW /pote HTTP/1.1\r\nHost: x\r\n\r\n", 501},
        {"Content-Length em conflito", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef",
         400},
        {"Content-Length em lista", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5, 6\r\n\r\nabcdef", 400},
        {"Content-Length com Transfer-Encoding",
         "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"Content-Length não numérico", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        {"corpo acima do limite", "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\nab", 413},
        {"blocos acima do limite", "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n", 413},
        {"codificação desconhecida", "POST /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"cabeçalho dobrado", "GET /a HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n  continua\r\n\r\n", 400},
        {"HTTP/1.1 sem Host", "GET /a HTTP/1.1\r\n\r\n", 400},
        {"versão desconhecida", "GET /a HTTP/2.0\r\nHost: x\r\n\r\n", 505},
        {"linha do pedido enorme", "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"cabeçalhos enormes", "GET /a HTTP/1.1\r\nHost: x\r\nX-A: " + QByteArray(50000, 'a') + "\r\n\r\n", 431},
    };
    for (const auto& caso : casos) {
        const QByteArray resposta = trocar(caso.pedido);
        EXPECT_EQ(status(resposta), caso.status) << caso.caso << "\n" << resposta.left(200).constData();
        EXPECT_TRUE(resposta.contains("Connection: close")) << caso.caso;
    }
    EXPECT_EQ(atendidas, 0);
    const auto gravadas = servidor.requisicoes();
    ASSERT_EQ(gravadas.size(), int(std::size(casos)));
    for (const auto& r : gravadas)
        EXPECT_TRUE(r.recusada);
}

TEST_F(ServidorHttpTest, ServesKeptConnectionsChunkedBodiesAndSlowClientsWithinItsLimits)
{
    // Two requests on one connection, the second with a chunked body.
    const QByteArray duas = trocar("POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                                   "POST /b HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                   "4\r\nwiki\r\n5;ext=1\r\npedia\r\n0\r\nX-Fim: 1\r\n\r\n");
    EXPECT_EQ(duas.count("HTTP/1.1 200 OK"), 2) << duas.constData();
    EXPECT_TRUE(duas.contains("POST 3 bytes"));
    EXPECT_TRUE(duas.contains("POST 9 bytes"));
    const auto gravadas = servidor.requisicoes();
    ASSERT_EQ(gravadas.size(), 2);
    EXPECT_EQ(gravadas[0].conexao, gravadas[1].conexao);
    EXPECT_EQ(gravadas[1].corpo, "wikipedia");

    // A client that begins a request and never ends it is answered 408 within the server's wait;
    // the handler never sees it.
    const QByteArray lento = trocar("POST /c HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(status(lento), 408) << lento.constData();
    EXPECT_EQ(atendidas, 2);

    // "Expect: 100-continue" gets its word before the body is sent.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), servidor.porta());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("PUT /d HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 100 Continue"));
    socket.write("ok");
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    EXPECT_TRUE(socket.readAll().contains("PUT 2 bytes"));
}

} // namespace
