#include "platform/net/http_client.h"
#include "platform/net/soap.h"
#include "standin/services/http/servidor_http.h"

#include <QXmlStreamWriter>
#include <gtest/gtest.h>

using standin::RespostaHttp;

namespace {

const QString kNs = QStringLiteral("http://tempuri.org/");

QByteArray resposta11(const QString& corpo)
{
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<s:Body>" + corpo + "</s:Body></s:Envelope>").toUtf8();
}

TEST(Soap, WritesTheEnvelopeOfEachVersionWithItsTextEscaped)
{
    for (const auto versao : {net::soap::Version::Soap11, net::soap::Version::Soap12}) {
        const QByteArray envelope = net::soap::envelope(versao, [](QXmlStreamWriter& w) {
            w.writeStartElement(kNs, QStringLiteral("Op"));
            w.writeTextElement(kNs, QStringLiteral("texto"), QStringLiteral("a<b&\"c\" ção"));
            w.writeEndElement();
        });
        const net::XmlElement lido = net::parseXml(envelope);
        EXPECT_EQ(lido.name, QStringLiteral("Envelope"));
        EXPECT_EQ(lido.namespaceUri, net::soap::envelopeNamespace(versao));
        const net::XmlElement* op = lido.child(u"Body")->child(u"Op");
        ASSERT_TRUE(op);
        EXPECT_EQ(op->namespaceUri, kNs);
        EXPECT_EQ(op->childText(u"texto"), QStringLiteral("a<b&\"c\" ção"));
    }
    EXPECT_EQ(net::soap::contentType(net::soap::Version::Soap11, QStringLiteral("x")), "text/xml; charset=utf-8");
    EXPECT_EQ(net::soap::contentType(net::soap::Version::Soap12, QStringLiteral("http://t/I/Op")),
              "application/soap+xml; charset=utf-8; action=\"http://t/I/Op\"");
}

TEST(Soap, ReadsFaultsOfBothVersions)
{
    try {
        net::soap::readReply(resposta11(QStringLiteral("<s:Fault><faultcode>s:Client</faultcode>"
                                                       "<faultstring>Token inválido</faultstring></s:Fault>")),
                             net::soap::Version::Soap11);
        FAIL() << "sem falha";
    } catch (const net::soap::Fault& f) {
        EXPECT_EQ(f.message(), QStringLiteral("Token inválido"));
        EXPECT_EQ(f.code(), QStringLiteral("s:Client"));
    }
    const QByteArray falha12 =
        "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault>"
        "<e:Code><e:Value>e:Sender</e:Value></e:Code><e:Reason><e:Text xml:lang=\"pt\">Sem acesso</e:Text></e:Reason>"
        "</e:Fault></e:Body></e:Envelope>";
    EXPECT_THROW(net::soap::readReply(falha12, net::soap::Version::Soap12), net::soap::Fault);
    // An envelope of the other version is not a reply of this one.
    EXPECT_THROW(net::soap::readReply(falha12, net::soap::Version::Soap11), net::XmlError);
}

TEST(Soap, RefusesDtdEntitiesMalformedAndOversizedReplies)
{
    const QByteArray casos[] = {
        "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>",
        "<x>&naodeclarada;</x>",
        "<x><y></x>",
        "",
        QByteArray("<x>") + QByteArray(100, 'a') + "</x>",
    };
    for (const QByteArray& caso : casos)
        EXPECT_THROW(net::parseXml(caso, 50), net::XmlError) << caso.constData();
    EXPECT_EQ(net::parseXml("<x>&lt;&amp;</x>").text, QStringLiteral("<&"));
}

TEST(Soap, CallsWithTheActionAndRaisesTheServicesFault)
{
    standin::ServidorHttpGravado servidor(QStringLiteral("soap"), [](const standin::RequisicaoGravada& r) {
        if (r.corpo.contains("falhe"))
            return RespostaHttp::binario(resposta11(QStringLiteral("<s:Fault><faultcode>s:Server</faultcode>"
                                                                   "<faultstring>Erro interno</faultstring></s:Fault>")),
                                         "text/xml; charset=utf-8", 500);
        if (r.corpo.contains("status"))
            return RespostaHttp::texto(QStringLiteral("indisponível"), 503);
        return RespostaHttp::binario(resposta11(QStringLiteral("<OpResponse xmlns=\"http://tempuri.org/\">"
                                                               "<OpResult>7</OpResult></OpResponse>")),
                                     "text/xml; charset=utf-8");
    });
    servidor.iniciar();
    const QUrl url(servidor.urlBase() + QStringLiteral("/svc"));
    net::HttpClient cliente;
    auto envelope = [](const QString& texto) {
        return net::soap::envelope(net::soap::Version::Soap11,
                                   [&](QXmlStreamWriter& w) { w.writeTextElement(kNs, QStringLiteral("Op"), texto); });
    };

    const net::XmlElement resposta =
        net::soap::call(cliente, url, net::soap::Version::Soap11, QStringLiteral("http://tempuri.org/I/Op"), envelope("ok"));
    EXPECT_EQ(resposta.name, QStringLiteral("OpResponse"));
    EXPECT_EQ(resposta.childText(u"OpResult"), QStringLiteral("7"));
    const auto r = servidor.requisicoes().value(0);
    EXPECT_EQ(r.cabecalho("SOAPAction"), "\"http://tempuri.org/I/Op\"");
    EXPECT_EQ(r.cabecalho("Content-Type"), "text/xml; charset=utf-8");

    EXPECT_THROW(net::soap::call(cliente, url, net::soap::Version::Soap11, QStringLiteral("a"), envelope("falhe")),
                 net::soap::Fault);
    try {
        net::soap::call(cliente, url, net::soap::Version::Soap11, QStringLiteral("a"), envelope("status"));
        FAIL() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.status(), 503);
    }
    // The client's own settings are back.
    EXPECT_TRUE(cliente.errorOnStatus());
    EXPECT_TRUE(cliente.headers().isEmpty());
}

} // namespace
