/*
 * Builds the SOAP 1.1 requests of the trip-monitoring service, posts them and reads the replies. A
 * call on the proxy first builds its envelope, in which EscritorSoap writes the fields that each
 * record's `visitar` hands it, then posts it through the transport and parses the answer into a
 * Retorno2. The envelope functions work without a proxy, so a request can be produced without
 * sending it. The number formatters give the decimal texts that the records carry.
 */
#include "integrations/ravex_soap/WSIntegracaoRavex.h"

#include "platform/core/error.h"
#include "platform/net/http_client.h"
#include "platform/net/soap.h"

#include <QUrl>
#include <QXmlStreamWriter>
#include <cmath>

namespace ravex_soap {
namespace {

// Writes a record's fields as the service's description has them: every element qualified in the
// service's namespace.
class EscritorSoap
{
public:
    explicit EscritorSoap(QXmlStreamWriter& w) : m_w(w) {}

    // An unset text leaves no element at all, whereas one set to "" leaves an empty element.
    void texto(const char* nome, const std::optional<QString>& valor)
    {
        if (valor)
            m_w.writeTextElement(kNamespace, QLatin1String(nome), *valor);
    }
    void inteiro(const char* nome, int valor) { m_w.writeTextElement(kNamespace, QLatin1String(nome), QString::number(valor)); }
    void smallInt(const char* nome, qint16 valor) { inteiro(nome, valor); }
    void unsignedByte(const char* nome, quint8 valor) { inteiro(nome, valor); }
    void logico(const char* nome, bool valor)
    {
        // Lower case is the xs:boolean form; the log texts use "True"/"False" instead.
        m_w.writeTextElement(kNamespace, QLatin1String(nome), valor ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // A present value is written exactly as held, with no reformatting. An absent one becomes a
    // nil element if the field is nillable and is omitted otherwise.
    void decimal(const char* nome, const std::optional<Decimal>& valor, Anulavel anulavel)
    {
        if (valor)
            m_w.writeTextElement(kNamespace, QLatin1String(nome), *valor);
        else if (anulavel == Anulavel::Sim)
            nulo(nome);
    }
    void dataHora(const char* nome, const std::optional<DataHora>& valor, Anulavel anulavel)
    {
        // The database's value tagged as UTC, with no conversion.
        if (valor)
            m_w.writeTextElement(kNamespace, QLatin1String(nome),
                                 valor->toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z'));
        else if (anulavel == Anulavel::Sim)
            nulo(nome);
    }
    template <typename T> void lista(const char* nome, const std::optional<QList<T>>& itens, const char* nomeItem)
    {
        // Not set means no wrapper; a list that is set but empty still writes an empty wrapper.
        if (!itens)
            return;
        m_w.writeStartElement(kNamespace, QLatin1String(nome));
        for (const T& item : *itens)
            registro(nomeItem, item);
        m_w.writeEndElement();
    }
    template <typename T> void registro(const char* nome, const T& valor)
    {
        m_w.writeStartElement(kNamespace, QLatin1String(nome));
        // The record calls back the method for each field's kind, in wire order. Nested lists
        // return to `registro` through `lista`, so the whole trip is written by this recursion.
        valor.visitar(*this);
        m_w.writeEndElement();
    }

private:
    // Writes an element without content whose `nil` attribute, in the XML Schema instance
    // namespace, is "true".
    void nulo(const char* nome)
    {
        m_w.writeStartElement(kNamespace, QLatin1String(nome));
        m_w.writeAttribute(net::soap::kXsiNamespace, QStringLiteral("nil"), QStringLiteral("true"));
        m_w.writeEndElement();
    }

    QXmlStreamWriter& m_w;
};

// Wraps the parameters in the operation element inside the envelope's Body. `parametros` writes
// them in the order the service expects.
QByteArray envelopeOperacao(const QString& operacao, const std::function<void(EscritorSoap&)>& parametros)
{
    return net::soap::envelope(net::soap::Version::Soap11, [&](QXmlStreamWriter& w) {
        w.writeCharacters(QString()); // closes Body's tag: the declaration below belongs to the operation
        w.writeDefaultNamespace(kNamespace);
        w.writeStartElement(kNamespace, operacao);
        EscritorSoap e(w);
        parametros(e);
        w.writeEndElement();
    });
}

// Leaves `destino` untouched when the child is missing or nil, so the field stays unset; a child
// that is present but empty sets it to its empty text.
QString textoDe(const net::XmlElement& registro, QStringView nome, std::optional<QString>& destino)
{
    if (const net::XmlElement* e = registro.child(nome); e && !e->isNil())
        destino = e->text;
    return destino.value_or(QString());
}

// The record the service returns inside "<operation>Response", whatever its element's name.
Retorno2 lerRetorno(const net::XmlElement& resposta, const QString& operacao)
{
    // Guards the `front()` below and rejects an answer to another operation: for ImportarViagem
    // the element must be "ImportarViagemResponse" with at least one child.
    if (resposta.name != operacao + QStringLiteral("Response") || resposta.children.empty())
        throw platform::Error(
            QStringLiteral("A resposta do serviço de monitoramento não é a da operação %1.").arg(operacao));
    const net::XmlElement& registro = resposta.children.front();
    Retorno2 r;
    bool ok = false;
    r.Id = registro.childText(u"Id").trimmed().toInt(&ok);
    // Without this check an unreadable Id would become 0 and pass for a refusal by the service. "
    // 42 " is read as 42; "abc" or a number beyond int raises.
    if (!ok)
        throw platform::Error(
            QStringLiteral("A resposta do serviço de monitoramento à operação %1 não traz um Id válido.").arg(operacao));
    textoDe(registro, u"Mensagem", r.Mensagem);
    textoDe(registro, u"Identificador", r.Identificador);
    return r;
}

// Keeps the address and the transport between calls; each operation is one request and one reply.
class ProxySiviraFull : public SiviraFullWebServiceSoap
{
public:
    ProxySiviraFull(const QString& endereco, net::HttpClient* transporte, int tempoLimiteMs, qint64 limiteBytes)
        : m_endereco(endereco), m_transporte(transporte)
    {
        // The timeout and reply limit apply only to a client created here. A transport given by
        // the caller keeps its own settings.
        if (!m_transporte) {
            m_proprio = std::make_unique<net::HttpClient>();
            m_proprio->setTimeoutMs(tempoLimiteMs);
            m_proprio->setMaxReplyBytes(limiteBytes);
            m_transporte = m_proprio.get();
        }
    }

    Retorno2 ImportarViagem(const QString& Login, const QString& Senha, const Viagem& Viagem) override
    {
        return chamar(QStringLiteral("ImportarViagem"), envelopeImportarViagem(Login, Senha, Viagem));
    }

    Retorno2 CancelarViagem(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                            const QString& Cnpj, const QString& Anomalia) override
    {
        return chamar(QStringLiteral("CancelarViagem"),
                      envelopeCancelarViagem(Login, Senha, IdViagem, Identificador, Cnpj, Anomalia));
    }

private:
    Retorno2 chamar(const QString& operacao, const QByteArray& envelope)
    {
        // The action is the service namespace, a slash and the operation name. It does not follow
        // `m_endereco`, so a company's own address changes where the request goes but not the
        // names in it.
        const net::XmlElement resposta = net::soap::call(*m_transporte, QUrl(m_endereco), net::soap::Version::Soap11,
                                                         kNamespace + QLatin1Char('/') + operacao, envelope);
        return lerRetorno(resposta, operacao);
    }

    QString m_endereco;
    // Not owned when it came from the caller, who must keep it alive as long as the proxy;
    // otherwise it points to `m_proprio`.
    net::HttpClient* m_transporte;
    std::unique_ptr<net::HttpClient> m_proprio;
};

} // namespace

Decimal decimal(double valor)
{
    // Infinity and NaN have no xs:decimal form, so they raise instead of reaching the request.
    if (!std::isfinite(valor))
        throw platform::Error(QStringLiteral("Valor numérico inválido para o serviço de monitoramento."));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". This format switches to
    // an exponent below 0.0001 and from 1e15 up, which the next step undoes.
    QString texto = QString::number(valor, 'g', 15);
    if (texto.contains(QLatin1Char('e'))) {
        // Very large or very small: written out, trailing zeros dropped.
        texto = QString::number(valor, 'f', 15);
        // 0.00001 is first "0.000010000000000" and ends as "0.00001". The loop stops at the point,
        // so zeros of the integer part survive: 1e15 keeps all of its fifteen.
        while (texto.endsWith(QLatin1Char('0')))
            texto.chop(1);
        if (texto.endsWith(QLatin1Char('.')))
            texto.chop(1);
    }
    // A negative value too small for 15 decimal places ends as "-0"; the sign is dropped.
    return texto == QLatin1String("-0") ? QStringLiteral("0") : texto;
}

Decimal decimalUmaCasa(double valor)
{
    // Half away from zero, on the value as written with 15 significant digits (10.04 + 10.04
    // reads 20.08, not 20.0799999...).
    const double arredondado = std::round(decimal(valor).toDouble() * 10.0) / 10.0;
    // 20.25 becomes 202.5, rounds to 203 and reads "20.3"; -0.04 rounds to negative zero, whose
    // sign is removed below.
    const QString texto = QString::number(arredondado, 'f', 1);
    return texto == QLatin1String("-0.0") ? QStringLiteral("0.0") : texto;
}

QByteArray envelopeImportarViagem(const QString& Login, const QString& Senha, const Viagem& Viagem)
{
    return envelopeOperacao(QStringLiteral("ImportarViagem"), [&](EscritorSoap& e) {
        e.texto("Login", Login);
        // The real password travels here, unlike in the log text of the same request.
        e.texto("Senha", Senha);
        e.registro("Viagem", Viagem);
    });
}

QByteArray envelopeCancelarViagem(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                                  const QString& Cnpj, const QString& Anomalia)
{
    return envelopeOperacao(QStringLiteral("CancelarViagem"), [&](EscritorSoap& e) {
        e.texto("Login", Login);
        e.texto("Senha", Senha);
        e.inteiro("IdViagem", IdViagem);
        e.texto("Identificador", Identificador);
        e.texto("Cnpj", Cnpj);
        // Plain strings always count as set, so an empty cancellation code is sent as an empty
        // element, not left out.
        e.texto("Anomalia", Anomalia);
    });
}

std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool /*usarWsdl*/, const QString& endereco,
                                                                      net::HttpClient* transporte, int tempoLimiteMs,
                                                                      qint64 limiteRespostaBytes)
{
    // An address that is empty or only spaces falls back to the service's namespace, which is also
    // its default address; any other is used without its surrounding spaces.
    return std::make_unique<ProxySiviraFull>(endereco.trimmed().isEmpty() ? kNamespace : endereco.trimmed(),
                                             transporte, tempoLimiteMs, limiteRespostaBytes);
}

} // namespace ravex_soap
