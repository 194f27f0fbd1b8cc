#include "standin/services/logistica_soap/soap_standin.h"

#include "platform/core/windows1252.h"
#include "platform/net/soap.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace standin::soap {
namespace {

QString envelopeNs(bool soap12)
{
    return net::soap::envelopeNamespace(soap12 ? net::soap::Version::Soap12 : net::soap::Version::Soap11);
}

QString semAspas(QString texto)
{
    texto = texto.trimmed();
    if (texto.size() >= 2 && texto.startsWith(QLatin1Char('"')) && texto.endsWith(QLatin1Char('"')))
        texto = texto.mid(1, texto.size() - 2);
    return texto;
}

} // namespace

Requisicao lerRequisicao(const RequisicaoGravada& r, bool aceita12)
{
    const QString tipo = QString::fromLatin1(r.cabecalho("Content-Type"));
    Requisicao req;
    if (tipo.startsWith(QLatin1String("text/xml"), Qt::CaseInsensitive)) {
        if (r.cabecalho("SOAPAction").isNull())
            throw Recusa{QStringLiteral("Falta o cabeçalho SOAPAction.")};
        req.acao = semAspas(QString::fromUtf8(r.cabecalho("SOAPAction")));
    } else if (aceita12 && tipo.startsWith(QLatin1String("application/soap+xml"), Qt::CaseInsensitive)) {
        req.soap12 = true;
        static const QRegularExpression acao(QStringLiteral("action\\s*=\\s*(\"[^\"]*\"|[^;\\s]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        req.acao = semAspas(acao.match(tipo).captured(1));
    } else {
        throw Recusa{QStringLiteral("Tipo de conteúdo não suportado: %1.").arg(tipo)};
    }
    try {
        req.envelope = net::parseXml(r.corpo);
    } catch (const net::XmlError& e) {
        throw Recusa{e.message()};
    }
    const QString ns = envelopeNs(req.soap12);
    const net::XmlElement* corpo = req.envelope.child(u"Body");
    if (req.envelope.name != QLatin1String("Envelope") || req.envelope.namespaceUri != ns || !corpo ||
        corpo->namespaceUri != ns || corpo->children.size() != 1)
        throw Recusa{QStringLiteral("Envelope SOAP %1 inválido.").arg(req.soap12 ? QStringLiteral("1.2") : QStringLiteral("1.1"))};
    return req;
}

RespostaHttp resposta(bool soap12, const std::function<void(QXmlStreamWriter&)>& corpo, bool latin1)
{
    QString texto = latin1 ? QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                           : QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QXmlStreamWriter w(&texto);
    const QString ns = envelopeNs(soap12);
    w.writeNamespace(ns, QStringLiteral("soap"));
    w.writeNamespace(net::soap::kXsiNamespace, QStringLiteral("xsi"));
    w.writeNamespace(net::soap::kXsdNamespace, QStringLiteral("xsd"));
    w.writeStartElement(ns, QStringLiteral("Envelope"));
    w.writeStartElement(ns, QStringLiteral("Body"));
    corpo(w);
    w.writeEndElement();
    w.writeEndElement();
    const QByteArray tipo = soap12 ? "application/soap+xml" : "text/xml";
    if (latin1)
        return RespostaHttp::binario(platform::latin1ComReferencias(texto), tipo + "; charset=ISO-8859-1");
    return RespostaHttp::binario(texto.toUtf8(), tipo + "; charset=utf-8");
}

RespostaHttp falha(bool soap12, const QString& texto)
{
    RespostaHttp r = resposta(soap12, [&](QXmlStreamWriter& w) {
        const QString ns = envelopeNs(soap12);
        w.writeStartElement(ns, QStringLiteral("Fault"));
        if (soap12) {
            w.writeStartElement(ns, QStringLiteral("Code"));
            w.writeTextElement(ns, QStringLiteral("Value"), QStringLiteral("soap:Sender"));
            w.writeEndElement();
            w.writeStartElement(ns, QStringLiteral("Reason"));
            w.writeStartElement(ns, QStringLiteral("Text"));
            w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("pt-BR"));
            w.writeCharacters(texto);
            w.writeEndElement();
            w.writeEndElement();
        } else {
            w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Client"));
            w.writeTextElement(QStringLiteral("faultstring"), texto);
        }
        w.writeEndElement();
    });
    r.status = 500;
    return r;
}

} // namespace standin::soap
