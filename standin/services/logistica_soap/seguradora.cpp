/*
 * Registers CT-e documents and their cancellations, giving each a protocol number. lerChamada
 * checks the RPC/encoded call, lerDocumento finds the document's key inside the XML it carries,
 * Estado::averbar decides, and Retorno writes the answer, which resposta wraps in the envelope as
 * a string. A badly formed call becomes a SOAP fault, while a business refusal is a normal reply
 * holding an ERRO document. The account, the settings and the records are shared with the public
 * methods under one mutex.
 */
#include "standin/services/logistica_soap/seguradora.h"

#include "platform/net/soap.h"
#include "standin/services/logistica_soap/soap_standin.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace standin {
namespace {

const QString kNamespaceATM = QStringLiteral("urn:ATMWebSvr");
const QString kCodificacaoSecao5 = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
// The order matters: lerChamada compares the parameters with it by position and then fills
// Chamada's members in that same order.
const char* const kParametros[] = {"usuario", "senha", "codatm", "xmlCTe"};

struct Chamada
{
    QString usuario;
    QString senha;
    QString codatm;
    QString xmlCTe;
};

// Throws soap::Recusa at the first deviation, so a Chamada that is returned has its four
// parameters in place, with their text untrimmed.
Chamada lerChamada(const RequisicaoGravada& r)
{
    const soap::Requisicao req = soap::lerRequisicao(r, false);
    const net::XmlElement& op = req.operacao();
    if (op.name != QLatin1String("averbaCTe20") || op.namespaceUri != kNamespaceATM)
        throw soap::Recusa{QStringLiteral("Operação desconhecida: {%1}%2.").arg(op.namespaceUri, op.name)};
    if (req.acao != kNamespaceATM + QStringLiteral("#averbaCTe20"))
        throw soap::Recusa{QStringLiteral("SOAPAction '%1' não corresponde à operação averbaCTe20.").arg(req.acao)};
    // Looked up on the operation element itself; the attribute placed only on the envelope or body
    // does not count here.
    const QStringView estilo = op.attributes.value(net::soap::envelopeNamespace(net::soap::Version::Soap11),
                                                   QStringLiteral("encodingStyle"));
    if (estilo != kCodificacaoSecao5)
        throw soap::Recusa{QStringLiteral("A operação averbaCTe20 é RPC/encoded: falta o encodingStyle da seção 5.")};
    // Also what makes op.children[i] valid in the loop below.
    if (op.children.size() != std::size(kParametros))
        throw soap::Recusa{QStringLiteral("averbaCTe20 espera usuario, senha, codatm e xmlCTe.")};
    QStringList valores;
    for (size_t i = 0; i < std::size(kParametros); ++i) {
        const net::XmlElement& p = op.children[i];
        if (p.name != QLatin1String(kParametros[i]) || !p.namespaceUri.isEmpty())
            throw soap::Recusa{QStringLiteral("Parâmetro %1 de averbaCTe20: esperado '%2' sem namespace, recebido {%3}%4.")
                                   .arg(i + 1)
                                   .arg(QLatin1String(kParametros[i]), p.namespaceUri, p.name)};
        // Only the ending is compared and the prefix is not resolved: "xsd:string" and "s:string"
        // pass, a bare "string" or a missing type does not.
        if (!p.attributes.value(net::soap::kXsiNamespace, QStringLiteral("type")).endsWith(QLatin1String(":string")))
            throw soap::Recusa{QStringLiteral("O parâmetro %1 deve ser xsd:string.").arg(p.name)};
        if (!p.children.empty())
            throw soap::Recusa{QStringLiteral("O parâmetro %1 deve ser texto.").arg(p.name)};
        valores << p.text;
    }
    return {valores[0], valores[1], valores[2], valores[3]};
}

// The CT-e's key and whether the document is a cancellation.
struct DocumentoCTe
{
    QString chave;
    bool cancelamento = false;
};

// Goes through the whole tree in document order. The first non-empty key wins, from the text of
// chCTe or from the Id of infCte without its "CTe" prefix. The walk goes on after a key is found,
// because the mark of a cancellation may come later.
void procurar(const net::XmlElement& e, DocumentoCTe& d)
{
    if (e.name == QLatin1String("chCTe") && d.chave.isEmpty())
        d.chave = e.text.trimmed();
    if (e.name == QLatin1String("infCte") && d.chave.isEmpty())
        d.chave = e.attributes.value(QStringLiteral("Id")).toString().remove(QStringLiteral("CTe"));
    if ((e.name == QLatin1String("tpEvento") && e.text.trimmed() == QLatin1String("110111")) ||
        e.name == QLatin1String("procCancCTe") || e.name == QLatin1String("cancCTe"))
        d.cancelamento = true;
    for (const net::XmlElement& filho : e.children)
        procurar(filho, d);
}

// Gives an empty key for XML that cannot be parsed and for a key that is not exactly 44 digits;
// averbar treats both alike.
DocumentoCTe lerDocumento(const QString& xml)
{
    // The text is encoded again as UTF-8 before parsing, so a declaration naming another encoding,
    // such as ISO-8859-1, would contradict the bytes.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    DocumentoCTe d;
    try {
        procurar(net::parseXml(QString(xml).remove(declaracao).toUtf8()), d);
    } catch (const net::XmlError&) {
        return {};
    }
    static const QRegularExpression chave(QStringLiteral("^[0-9]{44}$"));
    if (!chave.match(d.chave).hasMatch())
        d.chave.clear();
    return d;
}

// The insurer's reply document, written element by element.
class Retorno
{
public:
    // Opens the root element, which stays open until fim.
    Retorno() : m_w(&m_texto) { m_w.writeStartElement(QStringLiteral("Retorno")); }

    // Leaves its element open for protocolo or erro to write into; the caller closes it through
    // w(). The number and series lose their leading zeros: "000000123" becomes 123 and "001"
    // becomes 1.
    void documento(const QString& tipo, const QString& chave)
    {
        m_w.writeStartElement(tipo);
        // The key: cUF(2) AAMM(4) CNPJ(14) modelo(2) série(3) número(9) ...
        m_w.writeTextElement(QStringLiteral("NUMDOC"), QString::number(chave.mid(25, 9).toLongLong()));
        m_w.writeTextElement(QStringLiteral("SERIEDOC"), QString::number(chave.mid(22, 3).toInt()));
        m_w.writeTextElement(QStringLiteral("FILIALDOC"), QStringLiteral("1"));
        // Kept as text, since here leading zeros are part of the value.
        m_w.writeTextElement(QStringLiteral("CNPJEMISSOR"), chave.mid(6, 14));
    }
    void protocolo(const AverbacaoRegistrada& a)
    {
        m_w.writeStartElement(QStringLiteral("PROTOCOLO"));
        m_w.writeTextElement(QStringLiteral("DATA"), a.quando.toString(QStringLiteral("dd/MM/yyyy")));
        m_w.writeTextElement(QStringLiteral("HORA"), a.quando.toString(QStringLiteral("HH:mm:ss")));
        m_w.writeTextElement(QStringLiteral("PROTOCOLONUMERO"), a.protocolo);
        m_w.writeEndElement();
    }
    // The three value elements are written even though empty, so the reply keeps its shape. With
    // anterior, the earlier protocol goes inside the error's own element.
    void erro(const QString& codigo, const QString& descricao, const AverbacaoRegistrada* anterior = nullptr)
    {
        m_w.writeStartElement(QStringLiteral("ERRODETALHE"));
        m_w.writeTextElement(QStringLiteral("CODIGO"), codigo);
        m_w.writeTextElement(QStringLiteral("VALORENVIADO"), QString());
        m_w.writeTextElement(QStringLiteral("VALORESPERADO"), QString());
        m_w.writeTextElement(QStringLiteral("LIMITE"), QString());
        m_w.writeTextElement(QStringLiteral("DESCCOMPLETA"), descricao);
        if (anterior)
            protocolo(*anterior);
        m_w.writeEndElement();
    }
    // Closes whatever is still open, the root included, so it must be the last call.
    QString fim()
    {
        m_w.writeEndDocument();
        return m_texto;
    }
    QXmlStreamWriter& w() { return m_w; }

private:
    // Must stay declared before m_w, which writes into it through a pointer.
    QString m_texto;
    QXmlStreamWriter m_w;
};

} // namespace

struct SeguradoraStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    QString codatm;
    bool teste = false;
    qint64 proximoProtocolo = 1000001;
    QList<AverbacaoRegistrada> averbacoes;

    // The call is read before locking, as that touches only the request; the lock then covers the
    // whole decision, so two equal documents cannot both be accepted.
    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        Chamada c;
        try {
            c = lerChamada(r);
        } catch (const soap::Recusa& recusa) {
            return soap::falha(false, recusa.texto);
        }
        QMutexLocker lock(&mutex);
        return SeguradoraStandin::resposta(averbar(c));
    }

    // A key can have two records, one for the document and one for its cancellation. The pointer
    // holds only until averbacoes changes.
    const AverbacaoRegistrada* achar(const QString& chave, bool cancelamento) const
    {
        for (const AverbacaoRegistrada& a : averbacoes)
            if (a.chave == chave && a.cancelamento == cancelamento)
                return &a;
        return nullptr;
    }

    // Checks in order: account, key, repetition, then whether there is something to cancel. A CT-e
    // gets 1000001 and its cancellation 1000002; sending either again gives error 001 with its own
    // earlier protocol, so a cancelled CT-e is not registered anew.
    QString averbar(const Chamada& c)
    {
        Retorno retorno;
        const DocumentoCTe doc = lerDocumento(c.xmlCTe);
        const QString chave = doc.chave.isEmpty() ? QString(44, QLatin1Char('0')) : doc.chave;
        // Writes and finishes the whole reply, so its result must be returned at once.
        const auto recusar = [&](const QString& codigo, const QString& descricao, const AverbacaoRegistrada* anterior) {
            retorno.documento(QStringLiteral("ERRO"), chave);
            retorno.erro(codigo, descricao, anterior);
            retorno.w().writeEndElement();
            return retorno.fim();
        };
        if (c.usuario != usuario || c.senha != senha || c.codatm != codatm || usuario.isEmpty())
            return recusar(QStringLiteral("100"), QStringLiteral("Usuário, senha ou código de averbação inválidos."),
                           nullptr);
        if (doc.chave.isEmpty())
            return recusar(QStringLiteral("002"), QStringLiteral("XML do CT-e inválido: chave de acesso não encontrada."),
                           nullptr);
        if (const AverbacaoRegistrada* anterior = achar(chave, doc.cancelamento))
            return recusar(QStringLiteral("001"), doc.cancelamento ? QStringLiteral("Cancelamento já averbado.")
                                                                   : QStringLiteral("Documento já averbado."),
                           anterior);
        if (doc.cancelamento && !achar(chave, false))
            return recusar(QStringLiteral("003"), QStringLiteral("CT-e não averbado: não há averbação a cancelar."),
                           nullptr);
        // Only accepted requests take a number; documents and cancellations share one sequence.
        AverbacaoRegistrada nova{chave, doc.cancelamento, QString::number(proximoProtocolo++),
                                 QDateTime::currentDateTime()};
        averbacoes.append(nova);
        // Test mode changes just this element's name: the record is kept and the number used all
        // the same.
        retorno.documento(teste ? QStringLiteral("TESTE") : QStringLiteral("AVERBADO"), chave);
        retorno.protocolo(nova);
        retorno.w().writeEndElement();
        return retorno.fim();
    }
};

SeguradoraStandin::SeguradoraStandin() : m_estado(std::make_shared<Estado>())
{
    // Captured by value, so the handler keeps the state alive without depending on this object.
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Seguradora"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

SeguradoraStandin::~SeguradoraStandin()
{
    m_http->parar();
}

quint16 SeguradoraStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void SeguradoraStandin::parar()
{
    m_http->parar();
}

quint16 SeguradoraStandin::porta() const
{
    return m_http->porta();
}

QString SeguradoraStandin::urlServico() const
{
    return m_http->urlBase() + QStringLiteral("/index.soap");
}

ServidorHttpGravado& SeguradoraStandin::http()
{
    return *m_http;
}

// The three values change together, so no request is compared with a half-changed account. An
// empty usuario refuses everyone.
void SeguradoraStandin::setConta(const QString& usuario, const QString& senha, const QString& codatm)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
    m_estado->codatm = codatm;
}

void SeguradoraStandin::setModoTeste(bool teste)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->teste = teste;
}

void SeguradoraStandin::setProximoProtocolo(qint64 numero)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->proximoProtocolo = numero;
}

void SeguradoraStandin::semearDemo()
{
    setConta(QStringLiteral("transdemo"), QStringLiteral("demo-seguro"), QStringLiteral("ATM-DEMO"));
}

// A copy made under the lock; it does not follow later registrations.
QList<AverbacaoRegistrada> SeguradoraStandin::averbacoes() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->averbacoes;
}

// Needs no state, so it can also build replies for scripts.
RespostaHttp SeguradoraStandin::resposta(const QString& retorno)
{
    return soap::resposta(
        false,
        [&](QXmlStreamWriter& w) {
            w.writeNamespace(kNamespaceATM, QStringLiteral("ns1"));
            w.writeStartElement(kNamespaceATM, QStringLiteral("averbaCTe20Response"));
            w.writeAttribute(net::soap::envelopeNamespace(net::soap::Version::Soap11), QStringLiteral("encodingStyle"),
                             kCodificacaoSecao5);
            w.writeStartElement(QStringLiteral("return"));
            w.writeAttribute(net::soap::kXsiNamespace, QStringLiteral("type"), QStringLiteral("xsd:string"));
            // Escapes the markup, so the reply document travels as plain text and the client must
            // parse it a second time.
            w.writeCharacters(retorno);
            w.writeEndElement();
            w.writeEndElement();
        },
        true);
}

} // namespace standin
