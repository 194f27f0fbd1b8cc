/*
 * Sends a trip, or its cancellation, to the monitoring SOAP service and records the outcome on the
 * ROMANEIO row. Each operation reads the company's settings, stops if layout R is off or a setting
 * is missing, calls the service through a fresh proxy, renders the XML log texts and, when asked
 * to, updates the row. The log texts are written separately from the envelope that is posted,
 * though both walk the same `visitar` field lists. Failures derived from std::exception do not
 * leave the operations: they come back as code -1 with a message.
 */
#include "integrations/ravex_soap/U_IntegracaoMonitoramento.h"

#include "edoc_core/exibir_log.h"
#include "integrations/configuracao_monitoramento.h"
#include "integrations/consultas_erp.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/soap.h"

#include <QXmlStreamWriter>

namespace integracoes {
namespace {

// Writes a record's fields into a log text: one element per field, whatever was sent.
class EscritorLog
{
public:
    explicit EscritorLog(QXmlStreamWriter& w) : m_w(w) {}

    // An unset text gives an empty element here, while the SOAP writer leaves the element out, so
    // the log shows every field of the record.
    void texto(const char* nome, const std::optional<QString>& valor) { elemento(nome, valor.value_or(QString())); }
    void inteiro(const char* nome, int valor) { elemento(nome, QString::number(valor)); }
    void smallInt(const char* nome, qint16 valor) { inteiro(nome, valor); }
    void unsignedByte(const char* nome, quint8 valor) { inteiro(nome, valor); }
    void logico(const char* nome, bool valor) { elemento(nome, valor ? QStringLiteral("True") : QStringLiteral("False")); }
    void decimal(const char* nome, const std::optional<ravex_soap::Decimal>& valor, ravex_soap::Anulavel)
    {
        // The text is parsed and formatted again, so the log can differ from the wire in trailing
        // zeros: "20.0" is sent as it stands but logged as "20".
        elemento(nome, valor ? ravex_soap::decimal(valor->toDouble()) : QString());
    }
    void dataHora(const char* nome, const std::optional<ravex_soap::DataHora>& valor, ravex_soap::Anulavel)
    {
        // As sent: the database's value, not shifted to any local offset.
        elemento(nome, valor ? valor->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    }
    // The wrapper is written even when the list is not set, so an unset list and an empty one look
    // the same in the log.
    template <typename T> void lista(const char* nome, const std::optional<QList<T>>& itens, const char* nomeItem)
    {
        m_w.writeStartElement(QLatin1String(nome));
        if (itens)
            for (const T& item : *itens)
                registro(QLatin1String(nomeItem), item);
        m_w.writeEndElement();
    }
    // `visitar` calls back into this writer for each field, and a list field comes back here for
    // its items; that is how the trip, its deliveries, invoices and lines nest.
    template <typename T> void registro(const QString& nome, const T& valor)
    {
        m_w.writeStartElement(nome);
        valor.visitar(*this);
        m_w.writeEndElement();
    }
    void elemento(const char* nome, const QString& valor) { m_w.writeTextElement(QLatin1String(nome), valor); }

private:
    QXmlStreamWriter& m_w;
};

// Builds the envelope around whatever `corpo` writes inside the operation element. `corpo` must
// close every element it opens, because the end calls below close operation, Body and Envelope by
// position.
QString textoXml(const QString& namespaceUri, const QString& operacao, const std::function<void(EscritorLog&)>& corpo)
{
    QString texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QXmlStreamWriter w(&texto);
    const QString soap = net::soap::envelopeNamespace(net::soap::Version::Soap11);
    // Namespaces declared before any element is open are attached to the next one started, so all
    // three land on Envelope.
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeNamespace(net::soap::kXsdNamespace, QStringLiteral("xsd"));
    w.writeNamespace(net::soap::kXsiNamespace, QStringLiteral("xsi"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeStartElement(QStringLiteral("Body"));
    w.writeCharacters(QString()); // closes Body's tag: the declaration below belongs to the operation
    w.writeDefaultNamespace(namespaceUri);
    // The default namespace has just been declared for this element, so its name needs no prefix;
    // the fields inside are also written without one and inherit it.
    w.writeStartElement(namespaceUri, operacao);
    EscritorLog e(w);
    corpo(e);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return texto;
}

// The company's layout-R settings, read at the start of each operation.
struct ParametrosR
{
    // Stays false when the company has no settings row, which makes the operations return quietly
    // instead of reporting a missing setting.
    bool usaLayoutR = false;
    QString url;
    QString usuario;
    // Goes only to the service call; the log text functions do not receive it.
    QString senha;
    // Sent as the `Anomalia` argument of a cancellation. It is not among the settings checked by
    // parametroAusente, so it may be empty.
    QString codigoCancelamento;
};

// Loads the settings with one query by company. Database errors propagate to the calling
// operation, which turns them into its failure message.
ParametrosR lerParametros(double codigoEmpresa)
{
    const auto q = abrirConsulta(
        QStringLiteral("SELECT /*PRG#6161*/ NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, "
                       "LAYOUT_INTEGRACAO, WEB_SERVICE_URL, WEB_SERVICE_USUARIO, WEB_SERVICE_SENHA, "
                       "CODIGO_CANCELAMENTO FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        {{QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}});
    ParametrosR p;
    if (q->isEmpty())
        return p;
    const auto campo = [&](const char* nome) { return q->fieldByName(QLatin1String(nome)).asString(); };
    // Both conditions must hold: the flag equal to 1 (null counts as 0 through NVL) and the layout
    // exactly "R".
    p.usaLayoutR = q->fieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() == 1 &&
                   campo("LAYOUT_INTEGRACAO") == QLatin1String("R");
    // Trimmed so that an address made only of spaces counts as missing. User and password are kept
    // as stored, so spaces there count as a value.
    p.url = campo("WEB_SERVICE_URL").trimmed();
    p.usuario = campo("WEB_SERVICE_USUARIO");
    p.senha = campo("WEB_SERVICE_SENHA");
    p.codigoCancelamento = campo("CODIGO_CANCELAMENTO");
    return p;
}

// The first setting missing, in the order the operations check them; empty when none is.
QString parametroAusente(const ParametrosR& p)
{
    // Only the first gap is reported: with address and password both missing, the message names
    // the address. Stopping here also means the proxy's fallback address is not reached from these
    // operations.
    if (p.url.isEmpty())
        return QStringLiteral("URL do webservice não está parametrizado!");
    if (p.usuario.isEmpty())
        return QStringLiteral("O Usuário do webservice não está parametrizado!");
    if (p.senha.isEmpty())
        return QStringLiteral("A Senha do webservice não está parametrizado!");
    return {};
}

// Timeout and reply limit are read anew for each proxy. The null transport makes the proxy create
// and own its HTTP client, which is what applies those two limits.
std::unique_ptr<ravex_soap::SiviraFullWebServiceSoap> proxy(const QString& url)
{
    const ConfiguracaoMonitoramento c = ConfiguracaoMonitoramento::ler();
    return ravex_soap::GetSiviraFullWebServiceSoap(false, url, nullptr, c.tempoLimiteMs, c.limiteRespostaBytes);
}

// Id 12 with the message "OK" gives "12 - OK"; without a message the text ends after the dash, "12
// - ".
QString mensagemDe(const ravex_soap::Retorno2& r)
{
    return QString::number(r.Id) + QStringLiteral(" - ") + r.Mensagem.value_or(QString());
}

// Stores both log texts whatever the reply was; the sign of `codigo` decides the status and the
// fields that go with it.
void gravarEnvio(double sequencialRomaneio, const QString& xmlEnvio, const QString& xmlRetorno, int codigo)
{
    const QList<Parametro> logs = {{QStringLiteral("XML_ENVIO"), xmlEnvio, true},
                                   {QStringLiteral("XML_RETORNO"), xmlRetorno, true},
                                   {QStringLiteral("ROMANEIO"), sequencialRomaneio}};
    // A reply of 57 sets status 'A' and protocol 57. A reply of 0 or -3 takes the other branch,
    // which sets 'P' and clears date, user and protocol, so nothing from an earlier accepted send
    // remains. PROTOCOLO is bound only here because the other statement has no such placeholder.
    if (codigo > 0)
        executarComando(QStringLiteral("UPDATE /*PRG#6161*/ MERVA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :XML_ENVIO, "
                                       "XML_RETORNO_MONITORAMENTO = :XML_RETORNO, STATUS_MONITORAMENTO = 'A', "
                                       "DATA_ENVIO_MONITORAMENTO = SYSDATE, USUARIO_ENVIO_MONITORAMENTO = USER, "
                                       "PROTOCOLO_ENVIO_MONI = :PROTOCOLO WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                        logs + QList<Parametro>{{QStringLiteral("PROTOCOLO"), codigo}});
    else
        executarComando(QStringLiteral("UPDATE /*PRG#6161*/ MERVA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :XML_ENVIO, "
                                       "XML_RETORNO_MONITORAMENTO = :XML_RETORNO, STATUS_MONITORAMENTO = 'P', "
                                       "DATA_ENVIO_MONITORAMENTO = NULL, USUARIO_ENVIO_MONITORAMENTO = NULL, "
                                       "PROTOCOLO_ENVIO_MONI = NULL WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                        logs);
}

QString falhaEnvio(const std::exception& e)
{
    return QStringLiteral("Falha no envio do XML. Erro: ") + platform::messageOf(e);
}

} // namespace

// Any value other than ImportarViagem yields "CancelarViagem", so a new enumerator needs its own
// case here.
QString nomeServico(TServico servico)
{
    return servico == TServico::ImportarViagem ? QStringLiteral("ImportarViagem") : QStringLiteral("CancelarViagem");
}

QString textoXmlRequisicao(TServico servico, const QString& namespaceUri, const QString& usuario,
                           const ravex_soap::Viagem& viagem)
{
    return textoXml(namespaceUri, nomeServico(servico), [&](EscritorLog& e) {
        e.elemento("Login", usuario);
        // The element is kept to show the shape of the request, but its content is always empty so
        // the password is not stored with the romaneio.
        e.elemento("Senha", QString());
        e.registro(QStringLiteral("Viagem"), viagem);
    });
}

QString textoXmlResposta(TServico servico, const QString& namespaceUri, const ravex_soap::Retorno2& retorno)
{
    const QString resposta = nomeServico(servico) + QStringLiteral("Response");
    // The same name is used for the operation element and for the record inside it, which gives
    // the two nested "Response" elements.
    return textoXml(namespaceUri, resposta, [&](EscritorLog& e) { e.registro(resposta, retorno); });
}

void EnviarViagemMonitoramento(QString& xmlEnvio, QString& xmlRetorno, int& codigo, double codigoEmpresa,
                               double sequencialRomaneio, bool gravar, QString& mensagem)
{
    // Outputs are reset first, so values left by the caller's previous call cannot be taken for
    // results of this one.
    mensagem.clear();
    xmlEnvio.clear();
    xmlRetorno.clear();
    codigo = -1;
    try {
        const ParametrosR p = lerParametros(codigoEmpresa);
        // Layout R not in use is not an error: the caller gets code -1 and an empty message, which
        // tells this case apart from a missing setting.
        if (!p.usaLayoutR)
            return;
        mensagem = parametroAusente(p);
        if (!mensagem.isEmpty())
            return;
        const auto servico = proxy(p.url);
        ravex_soap::Viagem viagem;
        montarViagem(sequencialRomaneio, viagem);
        // Rendered before the call so that `xmlEnvio` still reaches the caller when the service
        // call throws. In that case nothing is written to the romaneio.
        xmlEnvio = textoXmlRequisicao(TServico::ImportarViagem, p.url, p.usuario, viagem);
        const ravex_soap::Retorno2 r = servico->ImportarViagem(p.usuario, p.senha, viagem);
        xmlRetorno = textoXmlResposta(TServico::ImportarViagem, p.url, r);
        if (gravar)
            gravarEnvio(sequencialRomaneio, xmlEnvio, xmlRetorno, r.Id);
        // Set only after the update, so a failing update leaves -1 and the failure message, while
        // `xmlRetorno` already holds the service's reply.
        codigo = r.Id;
        mensagem = mensagemDe(r);
    } catch (const std::exception& e) {
        codigo = -1;
        mensagem = falhaEnvio(e);
    }
}

// Same sequence as the sending operation, but there is no request text to return, and the row is
// changed only when the service accepts.
void CancelarViagemMonitoramento(int idViagem, const QString& identificador, const QString& cnpj, double codigoEmpresa,
                                 QString& xmlRetorno, int& codigo, bool gravar, QString& mensagem)
{
    mensagem.clear();
    xmlRetorno.clear();
    codigo = -1;
    try {
        const ParametrosR p = lerParametros(codigoEmpresa);
        if (!p.usaLayoutR)
            return;
        mensagem = parametroAusente(p);
        if (!mensagem.isEmpty())
            return;
        const ravex_soap::Retorno2 r =
            proxy(p.url)->CancelarViagem(p.usuario, p.senha, idViagem, identificador, cnpj, p.codigoCancelamento);
        xmlRetorno = textoXmlResposta(TServico::CancelarViagem, p.url, r);
        // A refused cancellation (Id 0 or below) leaves the row as it was; the caller learns of it
        // through `codigo` and `mensagem`.
        if (gravar && r.Id > 0) {
            bool ok = false;
            // The identifier doubles as the romaneio's key: " 1234 " becomes 1234, while an empty
            // text or "12A" fails to parse and throws instead of updating a row. This happens
            // after the service has replied.
            const qint64 romaneio = identificador.trimmed().toLongLong(&ok);
            if (!ok)
                throw platform::Error(
                    QStringLiteral("O identificador \"%1\" não é um número de romaneio.").arg(identificador));
            executarComando(QStringLiteral("UPDATE /*PRG#6161*/ MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'C', "
                                           "DATA_CANCELAMENTO_MONI = SYSDATE, USUARIO_CANCELAMENTO_MONI = USER "
                                           "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                            {{QStringLiteral("ROMANEIO"), romaneio}});
        }
        codigo = r.Id;
        mensagem = mensagemDe(r);
    } catch (const std::exception& e) {
        codigo = -1;
        mensagem = falhaEnvio(e);
    }
}

void RegistrarLogMonitoramento(IExibirLog& log, const QString& texto, const QColor& cor)
{
    log.exibirLog(texto, cor);
}

void IntegracaoMonitoramentoR::EnviarViagemMonitoramento(QString& xmlEnvio, QString& xmlRetorno, int& codigo,
                                                         double codigoEmpresa, double sequencialRomaneio, bool gravar,
                                                         QString& mensagem)
{
    // The namespace qualification is required: the bare name would find this member function first
    // and call itself without end.
    integracoes::EnviarViagemMonitoramento(xmlEnvio, xmlRetorno, codigo, codigoEmpresa, sequencialRomaneio, gravar,
                                           mensagem);
}

void IntegracaoMonitoramentoR::CancelarViagemMonitoramento(int idViagem, const QString& identificador,
                                                           const QString& cnpj, double codigoEmpresa,
                                                           QString& xmlRetorno, int& codigo, bool gravar,
                                                           QString& mensagem)
{
    integracoes::CancelarViagemMonitoramento(idViagem, identificador, cnpj, codigoEmpresa, xmlRetorno, codigo, gravar,
                                             mensagem);
}

} // namespace integracoes
