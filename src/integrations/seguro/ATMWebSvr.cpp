#include "integrations/seguro/ATMWebSvr.h"

#include "integrations/configuracao_monitoramento.h"
#include "integrations/configuracao_logistica.h"
#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/net/http_client.h"
#include "platform/net/soap.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace seguro {
namespace {

class ProxyATM : public ATMWebSvrPortType
{
public:
    ProxyATM(const QString& endereco, net::HttpClient* transporte) : m_endereco(endereco), m_transporte(transporte)
    {
        if (!m_transporte) {
            const integracoes::ConfiguracaoMonitoramento c = integracoes::ConfiguracaoMonitoramento::ler();
            m_proprio = std::make_unique<net::HttpClient>();
            m_proprio->setTimeoutMs(c.tempoLimiteMs);
            m_proprio->setMaxReplyBytes(c.limiteRespostaBytes);
            m_transporte = m_proprio.get();
        }
    }

    QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                        const QString& xmlCTe) override
    {
        const QUrl url(m_endereco);
        net::HttpClient& http = *m_transporte;
        const bool erroPorStatus = http.errorOnStatus();
        m_acaoAnterior.clear();
        for (const net::RawHeader& h : http.headers())
            if (h.first.compare("SOAPAction", Qt::CaseInsensitive) == 0)
                m_acaoAnterior = h.second;
        http.setErrorOnStatus(false);
        http.setHeader("SOAPAction", '"' + (kNamespaceATM + QStringLiteral("#averbaCTe20")).toUtf8() + '"');
        net::HttpReply resposta;
        try {
            resposta = http.post(url, envelopeAverbaCTe20(usuario, senha, codatm, xmlCTe),
                                 "text/xml; charset=ISO-8859-1");
        } catch (...) {
            restaurar(erroPorStatus);
            throw;
        }
        restaurar(erroPorStatus);
        if (resposta.status >= 400) {
            // A fault travels with an error status; anything else is the status itself.
            try {
                net::soap::readReply(resposta.body, net::soap::Version::Soap11, http.maxReplyBytes());
            } catch (const net::soap::Fault&) {
                throw;
            } catch (const std::exception&) {
                // Not a fault envelope: the status is what is reported.
            }
            throw net::HttpClient::statusError(url, resposta);
        }
        const net::XmlElement operacao =
            net::soap::readReply(resposta.body, net::soap::Version::Soap11, http.maxReplyBytes());
        if (operacao.name != QLatin1String("averbaCTe20Response") || operacao.children.empty())
            throw platform::Error(QStringLiteral("A resposta da seguradora não é a da operação averbaCTe20."));
        return operacao.children.front().text;
    }

private:
    void restaurar(bool erroPorStatus)
    {
        m_transporte->setErrorOnStatus(erroPorStatus);
        if (m_acaoAnterior.isNull())
            m_transporte->removeHeader("SOAPAction");
        else
            m_transporte->setHeader("SOAPAction", m_acaoAnterior);
    }

    QString m_endereco;
    net::HttpClient* m_transporte;
    std::unique_ptr<net::HttpClient> m_proprio;
    QByteArray m_acaoAnterior;
};

} // namespace

QByteArray envelopeAverbaCTe20(const QString& usuario, const QString& senha, const QString& codatm,
                               const QString& xmlCTe)
{
    // Written as text and then encoded, since the stream writer only writes UTF-8 bytes itself.
    QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    QXmlStreamWriter w(&texto);
    const QString soap = net::soap::envelopeNamespace(net::soap::Version::Soap11);
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeNamespace(net::soap::kXsiNamespace, QStringLiteral("xsi"));
    w.writeNamespace(net::soap::kXsdNamespace, QStringLiteral("xsd"));
    w.writeNamespace(kEncodingStyle, QStringLiteral("soapenc"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeStartElement(soap, QStringLiteral("Body"));
    w.writeNamespace(kNamespaceATM, QStringLiteral("ns1"));
    w.writeStartElement(kNamespaceATM, QStringLiteral("averbaCTe20"));
    w.writeAttribute(soap, QStringLiteral("encodingStyle"), kEncodingStyle);
    const auto parametro = [&](const char* nome, const QString& valor) {
        w.writeStartElement(QLatin1String(nome));
        w.writeAttribute(net::soap::kXsiNamespace, QStringLiteral("type"), QStringLiteral("xsd:string"));
        w.writeCharacters(valor);
        w.writeEndElement();
    };
    parametro("usuario", usuario);
    parametro("senha", senha);
    parametro("codatm", codatm);
    parametro("xmlCTe", xmlCTe);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return platform::latin1ComReferencias(texto);
}

std::unique_ptr<ATMWebSvrPortType> GetATMWebSvrPortType(bool /*usarWsdl*/, const QString& endereco,
                                                        net::HttpClient* transporte)
{
    const QString servico = endereco.trimmed().isEmpty() ? integracoes::ConfiguracaoLogistica::ler().enderecoSeguradora : endereco;
    return std::make_unique<ProxyATM>(servico, transporte);
}

} // namespace seguro
