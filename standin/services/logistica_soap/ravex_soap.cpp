/*
 * Imports and cancels trips over SOAP, keeping them in memory. Each request reaches Estado::tratar
 * through the HTTP server's handler: the envelope is read, the operation and its action are
 * matched, conferir holds the element tree against the table in tipos(), the account is compared,
 * and only then may importar or cancelar change the trips. A request of the wrong form ends as a
 * SOAP fault, while a refusal by the service's rules is an ordinary reply with Id 0. One mutex
 * guards the account, the settings and the trips, since the setters and viagens() may run on
 * another thread than the handler.
 */
#include "standin/services/logistica_soap/ravex_soap.h"

#include "standin/services/logistica_soap/soap_standin.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <vector>

namespace standin {
namespace {

// Used both to check what comes in and to write what goes out; the expected action is built from
// it too, so a change here moves all three together.
const QString kNamespaceSiviraFull = QStringLiteral("http://sivirafull.example/sivirafull/Service.asmx");

enum class Forma { Texto, Int, Short, UnsignedByte, Decimal, DataHora, Logico, Lista, Registro };

// One child that a type may have. The table fills it by position, so the order of these members
// must stay in step with the initialisers in tipos().
struct Elemento
{
    const char* nome;
    Forma forma;
    bool obrigatorio = false; // minOccurs 1: the value types
    // Allows xsi:nil in place of a value. It does not make the element optional: nulo sets both
    // flags.
    bool anulavel = false;
    const char* tipo = nullptr; // a list's item or a record's type
};

using Tipo = std::vector<Elemento>;

// The service description's types, element by element, in order.
const QMap<QString, Tipo>& tipos()
{
    // Built once, on the first call, and only read afterwards; the language runs this initialiser
    // a single time even when threads arrive together.
    static const QMap<QString, Tipo> tabela = [] {
        using F = Forma;
        // The helpers stand for three rules of presence: t may be left out but not sent as nil,
        // val must come with a value, nulo must come but may be nil. So a NotaFiscal may lack
        // Numero, may not lack Sequencia, and must bring Serie at least as nil.
        const auto t = [](const char* nome) { return Elemento{nome, F::Texto}; };
        const auto val = [](const char* nome, F forma) { return Elemento{nome, forma, true}; };
        const auto nulo = [](const char* nome, F forma) { return Elemento{nome, forma, true, true}; };
        QMap<QString, Tipo> m;
        // The position of an entry is the order conferir demands. A field added in the wrong place
        // would make well-ordered requests fail.
        m.insert(QStringLiteral("Item"),
                 {val("Sequencia", F::UnsignedByte), t("Codigo"), t("Descricao"), t("Unidade"),
                  val("Quantidade", F::Decimal), val("ValorUnitario", F::Decimal), val("PesoUnitario", F::Decimal),
                  val("PesoTotalBruto", F::Decimal), val("PesoTotalLiquido", F::Decimal),
                  val("PesoLiquidoUnitario", F::Decimal), val("CubagemUnitaria", F::Decimal), t("Lote"),
                  nulo("ValidoAte", F::DataHora), nulo("FabricadoEm", F::DataHora), val("DiasValidade", F::Int)});
        m.insert(QStringLiteral("NotaFiscal"),
                 {val("Sequencia", F::Short), t("Numero"), nulo("Serie", F::Int), t("TipoOperacao"), t("Referencia"),
                  val("EstimativaInicio", F::DataHora), val("EstimativaFim", F::DataHora), nulo("Peso", F::Decimal),
                  nulo("PesoLiquido", F::Decimal), nulo("Cubagem", F::Decimal), nulo("Valor", F::Decimal),
                  t("Observacoes"), t("CodigoVendedor"), t("CodigoPromotor"), t("CodigoSupervisor"),
                  t("CodigoGerente"), t("IdVendedor"), t("NomeVendedor"), t("FoneVendedor"), t("EmailVendedor"),
                  t("NomeSupervisor"), t("FoneSupervisor"), t("EmailSupervisor"), t("IdPromotor"),
                  t("NomePromotor"), t("FonePromotor"), t("EmailPromotor"), t("IdGerente"), t("NomeGerente"),
                  t("FoneGerente"), t("EmailGerente"), {"Itens", F::Lista, false, false, "Item"},
                  nulo("DivisaoEmpresarial", F::Int), t("NumeroOrdem"), val("QtdCaixas", F::Int),
                  val("OrdemEspecial", F::Logico), nulo("NumeroPedido", F::Int)});
        m.insert(QStringLiteral("Entrega"),
                 {val("Sequencia", F::Short), t("Codigo"), t("Referencia"), nulo("Latitude", F::Decimal),
                  nulo("Longitude", F::Decimal), val("EstimativaInicio", F::DataHora),
                  val("EstimativaFim", F::DataHora), nulo("Peso", F::Decimal), nulo("Cubagem", F::Decimal),
                  nulo("Valor", F::Decimal), t("Endereco"), t("Bairro"), t("Cidade"), t("TipoCliente"),
                  {"NotasFiscais", F::Lista, false, false, "NotaFiscal"}, val("QtdCaixas", F::Int),
                  nulo("TempoEntrega", F::Int), t("IniRecebManha"), t("FimRecebManha"), t("IniRecebTarde"),
                  t("FimRecebTarde")});
        m.insert(QStringLiteral("Viagem"),
                 {t("Identificador"), val("EstimativaInicio", F::DataHora), val("EstimativaFim", F::DataHora),
                  nulo("IdCliente", F::Int), nulo("IdEmbarcador", F::Int), nulo("IdUnidade", F::Int),
                  t("CNPJUnidade"), nulo("IdCooperativa", F::Int), nulo("IdTransportadora", F::Int),
                  t("CodigoOrigem"), t("Origem"), t("CodigoDestino"), t("Destino"), nulo("TemperaturaMinima", F::Int),
                  nulo("TemperaturaMaxima", F::Int), t("Produto"), t("Observacoes"), t("Motorista"), t("Placa"),
                  t("FoneMotorista"), t("Tipo"), nulo("Peso", F::Decimal), nulo("Valor", F::Decimal),
                  nulo("Cubagem", F::Decimal), val("ViagemPrioritaria", F::Int),
                  {"Entregas", F::Lista, false, false, "Entrega"}, t("NumeroOrdemCarregamento"),
                  val("QtdCaixas", F::Int), val("PossuiOrdemEspecial", F::Logico),
                  nulo("InicioCarregamento", F::DataHora), nulo("FimCarregamento", F::DataHora),
                  nulo("InicioPreFrio", F::DataHora)});
        // The operations sit in the same table as the records, so conferir can start at the
        // operation element. From here the item names lead down: Viagem, Entrega, NotaFiscal,
        // Item. Nothing is required at this level, so an ImportarViagem without Viagem passes the
        // check.
        m.insert(QStringLiteral("ImportarViagem"),
                 {t("Login"), t("Senha"), {"Viagem", F::Registro, false, false, "Viagem"}});
        m.insert(QStringLiteral("CancelarViagem"),
                 {t("Login"), t("Senha"), val("IdViagem", F::Int), t("Identificador"), t("Cnpj"), t("Anomalia")});
        return m;
    }();
    return tabela;
}

// Judges text the caller has already trimmed. Numbers and dates must match their whole pattern, so
// empty text fails for them but passes as Texto.
bool formaValida(Forma forma, const QString& texto)
{
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    static const QRegularExpression dataHora(QStringLiteral(
        "^-?[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    // The pattern keeps out spellings the conversion alone might take, and ok turns false when the
    // digits overflow 64 bits. For Short, 32767 passes and 32768 does not.
    const auto faixa = [&](qint64 minimo, qint64 maximo) {
        bool ok = false;
        const qint64 v = texto.toLongLong(&ok);
        return inteiro.match(texto).hasMatch() && ok && v >= minimo && v <= maximo;
    };
    switch (forma) {
    case Forma::Int: return faixa(INT_MIN, INT_MAX);
    case Forma::Short: return faixa(SHRT_MIN, SHRT_MAX);
    case Forma::UnsignedByte: return faixa(0, 255);
    // Accepts "12", "12.", ".5" and "-3.40"; a comma, an exponent or a lone point is refused.
    case Forma::Decimal: return decimal.match(texto).hasMatch();
    case Forma::DataHora: return dataHora.match(texto).hasMatch();
    case Forma::Logico:
        return texto == QLatin1String("true") || texto == QLatin1String("false") || texto == QLatin1String("1") ||
               texto == QLatin1String("0");
    default: return true;
    }
}

// Walks the children once, comparing each with the type's entries, and goes down into lists and
// records by calling itself. It returns nothing on success and throws soap::Recusa at the first
// deviation, which tratar turns into a fault.
void conferir(const net::XmlElement& objeto, const QString& nomeTipo)
{
    // Indexing a const QMap gives a copy, which this reference keeps alive to the end of the call.
    // A name missing from the table would give an empty type, under which no child is accepted.
    const Tipo& tipo = tipos()[nomeTipo];
    std::vector<bool> visto(tipo.size(), false);
    int anterior = -1;
    for (const net::XmlElement& filho : objeto.children) {
        int indice = -1;
        for (size_t i = 0; i < tipo.size(); ++i)
            if (filho.name == QLatin1String(tipo[i].nome))
                indice = int(i);
        if (indice < 0)
            throw soap::Recusa{QStringLiteral("O elemento '%1' não pertence a %2.").arg(filho.name, nomeTipo)};
        if (filho.namespaceUri != kNamespaceSiviraFull)
            throw soap::Recusa{QStringLiteral("O elemento '%1' de %2 deveria estar no namespace '%3', não em '%4'.")
                                   .arg(filho.name, nomeTipo, kNamespaceSiviraFull, filho.namespaceUri)};
        // Indices must strictly rise, which catches both wrong order and repetition. In
        // CancelarViagem, Login (0) then IdViagem (2) passes over the optional Senha; a Login
        // after that gives 0 <= 2 and is refused, as is a second Login right after the first (0 <=
        // 0).
        if (indice <= anterior)
            throw soap::Recusa{QStringLiteral("O elemento '%1' de %2 está fora de ordem.").arg(filho.name, nomeTipo)};
        anterior = indice;
        // Marked before the nil test, so a nil element counts as present in the final check.
        visto[size_t(indice)] = true;
        const Elemento& e = tipo[size_t(indice)];
        if (filho.isNil()) {
            if (!e.anulavel)
                throw soap::Recusa{QStringLiteral("O elemento '%1' de %2 não aceita nil.").arg(filho.name, nomeTipo)};
            continue;
        }
        // An empty list passes, since the loop has nothing to refuse. Each item must bear the item
        // type's name and is then checked as a record of its own.
        if (e.forma == Forma::Lista) {
            const QString item = QString::fromLatin1(e.tipo);
            for (const net::XmlElement& neto : filho.children) {
                if (neto.name != item || neto.namespaceUri != kNamespaceSiviraFull)
                    throw soap::Recusa{QStringLiteral("A lista '%1' só aceita itens '%2'.").arg(filho.name, item)};
                conferir(neto, item);
            }
        } else if (e.forma == Forma::Registro) {
            conferir(filho, QString::fromLatin1(e.tipo));
        } else if (!filho.children.empty() || !formaValida(e.forma, filho.text.trimmed())) {
            throw soap::Recusa{
                QStringLiteral("O valor '%1' do elemento '%2' não tem a forma esperada.").arg(filho.text, filho.name)};
        }
    }
    // Runs after the loop, because absence is known only once the children have all been seen.
    for (size_t i = 0; i < tipo.size(); ++i)
        if (tipo[i].obrigatorio && !visto[i])
            throw soap::Recusa{
                QStringLiteral("Falta o elemento obrigatório '%1' de %2.").arg(QLatin1String(tipo[i].nome), nomeTipo)};
}

// Writes the <operacao>Response and <operacao>Result pair shared by both operations. A null
// identificador leaves its element out, whereas an empty but non-null one is written as an empty
// element.
RespostaHttp retorno(bool soap12, const QString& operacao, int id, const QString& mensagem, const QString& identificador)
{
    return soap::resposta(soap12, [&](QXmlStreamWriter& w) {
        // Makes the namespace the default one, so the elements below carry no prefix; without it
        // the writer would invent one.
        w.writeDefaultNamespace(kNamespaceSiviraFull);
        w.writeStartElement(kNamespaceSiviraFull, operacao + QStringLiteral("Response"));
        w.writeStartElement(kNamespaceSiviraFull, operacao + QStringLiteral("Result"));
        w.writeTextElement(kNamespaceSiviraFull, QStringLiteral("Id"), QString::number(id));
        w.writeTextElement(kNamespaceSiviraFull, QStringLiteral("Mensagem"), mensagem);
        if (!identificador.isNull())
            w.writeTextElement(kNamespaceSiviraFull, QStringLiteral("Identificador"), identificador);
        w.writeEndElement();
        w.writeEndElement();
    });
}

} // namespace

// The state shared by the handler and the public methods. porIdentificador, importar and cancelar
// rely on tratar holding the mutex and must not lock it themselves, as QMutex is not recursive by
// default.
struct RavexSoapStandin::Estado
{
    mutable QMutex mutex;
    QString login;
    QString senha;
    int proximoId = 1001;
    QString mensagemAceite = QStringLiteral("Viagem importada com sucesso.");
    bool recusarReimportacao = false;
    QList<ViagemRavexSoap> viagens;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        // Declared outside the try so that the catch can answer in the SOAP version of the
        // request. If lerRequisicao itself throws, req still has its initial values and the fault
        // follows those.
        soap::Requisicao req;
        try {
            req = soap::lerRequisicao(r, true);
            const net::XmlElement& op = req.operacao();
            // Being in the table is not enough: Viagem or Item are there too, but are not
            // operations.
            if (op.namespaceUri != kNamespaceSiviraFull || !tipos().contains(op.name) ||
                (op.name != QLatin1String("ImportarViagem") && op.name != QLatin1String("CancelarViagem")))
                throw soap::Recusa{QStringLiteral("Operação desconhecida: {%1}%2.").arg(op.namespaceUri, op.name)};
            if (req.acao != kNamespaceSiviraFull + QLatin1Char('/') + op.name)
                throw soap::Recusa{
                    QStringLiteral("A ação '%1' não corresponde à operação '%2'.").arg(req.acao, op.name)};
            conferir(op, op.name);
        } catch (const soap::Recusa& recusa) {
            return soap::falha(req.soap12, recusa.texto);
        }
        const net::XmlElement& op = req.operacao();
        QMutexLocker lock(&mutex);
        // Compared only after the form was checked, so a malformed request gets a fault whatever
        // its account. While no login is set, nobody is let in, not even a request with an empty
        // Login.
        if (op.childText(u"Login") != login || op.childText(u"Senha") != senha || login.isEmpty())
            return retorno(req.soap12, op.name, 0, QStringLiteral("Login ou senha inválidos."), QString());
        if (op.name == QLatin1String("ImportarViagem"))
            return importar(req, r);
        return cancelar(req);
    }

    // Skips cancelled trips, so an identifier is free again after its cancellation and the next
    // import gets a new Id. The pointer goes into viagens and holds only until that list changes.
    ViagemRavexSoap* porIdentificador(const QString& identificador)
    {
        for (ViagemRavexSoap& v : viagens)
            if (v.identificador == identificador && !v.cancelada)
                return &v;
        return nullptr;
    }

    RespostaHttp importar(const soap::Requisicao& req, const RequisicaoGravada& r)
    {
        const net::XmlElement* viagem = req.operacao().child(u"Viagem");
        // Stays null without a Viagem, and the reply then omits Identificador. Qt compares null
        // and empty strings as equal, so a later import without an identifier finds this same
        // trip.
        const QString identificador = viagem ? viagem->childText(u"Identificador") : QString();
        if (ViagemRavexSoap* existente = porIdentificador(identificador)) {
            if (recusarReimportacao)
                return retorno(req.soap12, QStringLiteral("ImportarViagem"), 0,
                               QStringLiteral("Viagem %1 já importada.").arg(identificador), identificador);
            // The trip keeps its Id while the stored envelope becomes the latest one; a refused
            // import leaves the old envelope in place.
            existente->requisicao = QString::fromUtf8(r.corpo);
            return retorno(req.soap12, QStringLiteral("ImportarViagem"), existente->id,
                           QStringLiteral("Viagem já importada."), identificador);
        }
        ViagemRavexSoap nova;
        // Reached only by new trips, so refusals and repeats use up no number: two new trips get
        // 1001 and 1002, whatever came between them.
        nova.id = proximoId++;
        nova.identificador = identificador;
        nova.requisicao = QString::fromUtf8(r.corpo);
        viagens.append(nova);
        return retorno(req.soap12, QStringLiteral("ImportarViagem"), nova.id, mensagemAceite, identificador);
    }

    // Finds the trip by IdViagem alone; the request's Identificador is only echoed when nothing is
    // found. The trip is marked rather than removed, so viagens() still lists it and a second
    // cancellation falls through to Id 0.
    RespostaHttp cancelar(const soap::Requisicao& req)
    {
        const net::XmlElement& op = req.operacao();
        // conferir has already made sure that this is an int, so the conversion needs no check.
        const int id = op.childText(u"IdViagem").trimmed().toInt();
        for (ViagemRavexSoap& v : viagens) {
            if (v.id != id || v.cancelada)
                continue;
            v.cancelada = true;
            v.anomalia = op.childText(u"Anomalia");
            return retorno(req.soap12, QStringLiteral("CancelarViagem"), id, QStringLiteral("Viagem cancelada."),
                           v.identificador);
        }
        return retorno(req.soap12, QStringLiteral("CancelarViagem"), 0,
                       QStringLiteral("Viagem %1 não encontrada.").arg(id), op.childText(u"Identificador"));
    }
};

RavexSoapStandin::RavexSoapStandin() : m_estado(std::make_shared<Estado>())
{
    // The handler holds its own share of the state instead of this object, so the state lasts as
    // long as the handler does.
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Ravex SOAP"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

RavexSoapStandin::~RavexSoapStandin()
{
    m_http->parar();
}

quint16 RavexSoapStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void RavexSoapStandin::parar()
{
    m_http->parar();
}

quint16 RavexSoapStandin::porta() const
{
    return m_http->porta();
}

QString RavexSoapStandin::urlServico() const
{
    return m_http->urlBase() + QStringLiteral("/sivirafull/Service.asmx");
}

ServidorHttpGravado& RavexSoapStandin::http()
{
    return *m_http;
}

// Both values change under one lock, so a request never meets the new login with the old password.
void RavexSoapStandin::setConta(const QString& login, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->login = login;
    m_estado->senha = senha;
}

// Not compared with Ids already given. If one repeats, cancelar takes the first trip with it that
// is not cancelled.
void RavexSoapStandin::setProximoId(int id)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->proximoId = id;
}

// Used for new trips only; a repeated import has a fixed message of its own.
void RavexSoapStandin::setMensagemAceite(const QString& mensagem)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->mensagemAceite = mensagem;
}

void RavexSoapStandin::setRecusarReimportacao(bool recusar)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->recusarReimportacao = recusar;
}

void RavexSoapStandin::semearDemo()
{
    setConta(QStringLiteral("transdemo"), QStringLiteral("demo-ravex-soap"));
}

// Returns a copy taken under the lock, which later requests do not alter.
QList<ViagemRavexSoap> RavexSoapStandin::viagens() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->viagens;
}

// Needs no running server and passes a null identifier, so the reply has no Identificador element.
RespostaHttp RavexSoapStandin::resposta(const QString& operacao, int id, const QString& mensagem)
{
    return retorno(false, operacao, id, mensagem, QString());
}

} // namespace standin
