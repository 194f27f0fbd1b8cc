#include "standin/services/monitoramento/smp.h"

#include "platform/net/xml_tree.h"

#include <QDate>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <vector>

namespace standin {
namespace {

const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kServico = QStringLiteral("http://tempuri.org/");
const QString kContrato = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kModelo = kContrato + QStringLiteral("ApisulLog.Integracao.Modelo");
const QString kChamada = kContrato + QStringLiteral("ApisulLog.Integracao.Modelo.Chamada");
const QString kRetornoIntegracao = kContrato + QStringLiteral("ApisulLog.Integracao.Modelo.Retorno");
const QString kRetornoModelo = kContrato + QStringLiteral("ApisulLog.Modelo.Retorno");

enum class Forma { Texto, Inteiro, Decimal, Logico, DataHora, Lista };

struct Elemento
{
    const char* nome;
    Forma forma;
    const char* item = nullptr; // the item type of a list
};

struct Contrato
{
    QString ns;
    std::vector<Elemento> elementos; // in the contract's order
};

// The data contracts the three operations carry, element by element.
const QMap<QString, Contrato>& contratos()
{
    static const QMap<QString, Contrato> tabela = [] {
        using F = Forma;
        QMap<QString, Contrato> t;
        t.insert(QStringLiteral("SMPModeloIntegracao"),
                 {kModelo,
                  {{"AnoSMP", F::Inteiro}, {"CNPJEmbarcador", F::Texto}, {"CNPJTransportadora", F::Texto},
                   {"DataInicioViagem", F::DataHora}, {"DocumentoControle", F::Texto},
                   {"IdEmitenteEmbarcador", F::Inteiro}, {"IdEmitenteTransportadora", F::Inteiro},
                   {"IdRota", F::Inteiro}, {"IdSMP", F::Inteiro}, {"IdTipoOperacao", F::Inteiro},
                   {"Manifesto", F::Texto}, {"Motoristas", F::Lista, "MotoristaModeloIntegracao"},
                   {"NomeRota", F::Texto}, {"NomeSolicitante", F::Texto}, {"NumeroSMP", F::Inteiro},
                   {"Observacao", F::Texto}, {"Pontos", F::Lista, "SMPPontoModeloIntegracao"},
                   {"Rastreadores", F::Lista, "RastreadorModeloIntegracao"}, {"Status", F::Texto},
                   {"Veiculos", F::Lista, "VeiculoModeloIntegracao"}}});
        t.insert(QStringLiteral("VeiculoModeloIntegracao"),
                 {kModelo,
                  {{"ANTT", F::Texto}, {"Altura", F::Inteiro}, {"AnoFabricacao", F::Inteiro},
                   {"AnoModelo", F::Inteiro}, {"Autonomo", F::Logico}, {"Capacidade", F::Inteiro},
                   {"Chassi", F::Texto}, {"Emblemado", F::Logico}, {"EmitenteCNPJ", F::Texto}, {"Frota", F::Texto},
                   {"IdCor", F::Inteiro}, {"IdPerfil", F::Inteiro}, {"IdTipoClassificacao", F::Inteiro},
                   {"IdTipoCombustivel", F::Inteiro}, {"IdTipoFaturamento", F::Inteiro}, {"IdVeiculo", F::Inteiro},
                   {"Largura", F::Inteiro}, {"Marca", F::Texto}, {"Modelo", F::Texto}, {"Observacao", F::Texto},
                   {"Placa", F::Texto}, {"Profundidade", F::Inteiro},
                   {"Rastreadores", F::Lista, "RastreadorModeloIntegracao"}, {"Renavam", F::Texto},
                   {"TipoVeiculo", F::Texto}, {"VelocidadeMedia", F::Inteiro}}});
        t.insert(QStringLiteral("MotoristaModeloIntegracao"),
                 {kModelo,
                  {{"Ativo", F::Logico}, {"DataInclusao", F::DataHora}, {"IdMotorista", F::Inteiro},
                   {"IdPais", F::Inteiro}, {"IdTipoDocumento", F::Inteiro}, {"IdTipoMotorista", F::Inteiro},
                   {"Nome", F::Texto}, {"NumeroDocumento", F::Texto}, {"Sobrenome", F::Texto}}});
        t.insert(QStringLiteral("SMPPontoModeloIntegracao"),
                 {kModelo,
                  {{"Apelido", F::Texto}, {"ApelidoRota", F::Texto}, {"CEP", F::Texto}, {"CNPJ", F::Texto},
                   {"Cargas", F::Lista, "SMPPontoCargaModeloIntegracao"}, {"Cidade", F::Texto},
                   {"CodigoIBGECidade", F::Inteiro}, {"Coordenadas", F::Lista, "Coordenada"},
                   {"Documentos", F::Lista, "SMPPontoDocumentoSMPModeloIntegracao"}, {"Endereco", F::Texto},
                   {"Estado", F::Texto}, {"IdPontoGeografico", F::Inteiro}, {"IdSMPPonto", F::Inteiro},
                   {"IdTipoPontoSMP", F::Inteiro}, {"Identificador", F::Texto}, {"JanelaFinal", F::DataHora},
                   {"JanelaInicial", F::DataHora}, {"NomeRota", F::Texto}, {"Pais", F::Texto},
                   {"PrevisaoChegada", F::DataHora}, {"Raio", F::Inteiro}, {"Telefone", F::Texto},
                   {"TempoPermanencia", F::Inteiro}}});
        t.insert(QStringLiteral("SMPPontoCargaModeloIntegracao"),
                 {kModelo,
                  {{"CNPJRemetente", F::Texto}, {"IdEmitente", F::Inteiro}, {"IdProjeto", F::Inteiro},
                   {"IdSMPPonto", F::Inteiro}, {"IdTipoCarga", F::Inteiro}, {"Projeto", F::Texto},
                   {"TipoCarga", F::Texto}, {"ValorCarga", F::Decimal}}});
        t.insert(QStringLiteral("RastreadorModeloIntegracao"),
                 {kModelo,
                  {{"EmitenteCNPJ", F::Texto}, {"EquipamentoMovel", F::Logico}, {"IdFabricante", F::Inteiro},
                   {"IdRastreador", F::Inteiro}, {"IdTipoComunicacao", F::Inteiro}, {"Numero", F::Texto}}});
        t.insert(QStringLiteral("Coordenada"), {kModelo, {{"Latitude", F::Decimal}, {"Longitude", F::Decimal}}});
        t.insert(QStringLiteral("SMPPontoDocumentoSMPModeloIntegracao"),
                 {kModelo,
                  {{"Documento", F::Texto}, {"IdTipoDocumentoSMP", F::Inteiro},
                   {"ListDocumentoSMP", F::Lista, "SMPPontoDocumentoSMPModeloIntegracao"}, {"Valor", F::Decimal}}});
        t.insert(QStringLiteral("BuscaSMPModeloIntegracao"),
                 {kChamada, {{"AnoSMP", F::Inteiro}, {"IdSMP", F::Inteiro}, {"NumeroSMP", F::Inteiro}}});
        t.insert(QStringLiteral("CancelaSMPModeloIntegracao"),
                 {kChamada, {{"AnoSMP", F::Inteiro}, {"NumeroSMP", F::Inteiro}}});
        return t;
    }();
    return tabela;
}

// The operations: their parameter after `token`, its namespace and data contract.
struct Operacao
{
    QString parametro;
    QString ns;
    QString contrato;
};

const QMap<QString, Operacao>& operacoes()
{
    static const QMap<QString, Operacao> tabela = {
        {QStringLiteral("InsereSMP"), {QStringLiteral("smp"), kModelo, QStringLiteral("SMPModeloIntegracao")}},
        {QStringLiteral("BuscaSMP"),
         {QStringLiteral("buscaSMPModeloIntegracao"), kChamada, QStringLiteral("BuscaSMPModeloIntegracao")}},
        {QStringLiteral("CancelaSMP"),
         {QStringLiteral("cancelaSMPModeloIntegracao"), kChamada, QStringLiteral("CancelaSMPModeloIntegracao")}},
    };
    return tabela;
}

// Why a request does not fit its operation; thrown while checking and answered as a fault.
struct Recusa
{
    QString texto;
};

bool formaValida(Forma forma, const QString& texto)
{
    static const QRegularExpression inteiro(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression dataHora(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})?$"));
    switch (forma) {
    case Forma::Inteiro: return inteiro.match(texto).hasMatch();
    case Forma::Decimal: return decimal.match(texto).hasMatch();
    case Forma::Logico: return texto == QLatin1String("true") || texto == QLatin1String("false");
    case Forma::DataHora: return dataHora.match(texto).hasMatch();
    default: return true;
    }
}

void conferir(const net::XmlElement& objeto, const QString& nomeContrato)
{
    const Contrato& contrato = contratos()[nomeContrato];
    int anterior = -1;
    for (const net::XmlElement& filho : objeto.children) {
        int indice = -1;
        for (size_t i = 0; i < contrato.elementos.size(); ++i)
            if (filho.name == QLatin1String(contrato.elementos[i].nome))
                indice = int(i);
        if (indice < 0)
            throw Recusa{QStringLiteral("O elemento '%1' não pertence a %2.").arg(filho.name, nomeContrato)};
        if (filho.namespaceUri != contrato.ns)
            throw Recusa{QStringLiteral("O elemento '%1' de %2 deveria estar no namespace '%3', não em '%4'.")
                             .arg(filho.name, nomeContrato, contrato.ns, filho.namespaceUri)};
        if (indice <= anterior)
            throw Recusa{QStringLiteral("O elemento '%1' de %2 está fora de ordem.").arg(filho.name, nomeContrato)};
        anterior = indice;
        const Elemento& e = contrato.elementos[size_t(indice)];
        if (filho.isNil())
            continue;
        if (e.forma == Forma::Lista) {
            const QString item = QString::fromLatin1(e.item);
            for (const net::XmlElement& neto : filho.children) {
                if (neto.name != item || neto.namespaceUri != contratos()[item].ns)
                    throw Recusa{QStringLiteral("A lista '%1' só aceita itens '%2'.").arg(filho.name, item)};
                conferir(neto, item);
            }
        } else if (!formaValida(e.forma, filho.text)) {
            throw Recusa{QStringLiteral("O valor '%1' do elemento '%2' não tem a forma esperada.").arg(filho.text, filho.name)};
        }
    }
}

// The checked operation call: its name and parameter element.
struct Chamada
{
    QString operacao;
    QString token;
    net::XmlElement envelope;

    const net::XmlElement& parametro() const { return envelope.child(u"Body")->children.front().children[1]; }
};

Chamada lerChamada(const RequisicaoGravada& r)
{
    if (!r.cabecalho("Content-Type").toLower().startsWith("text/xml"))
        throw Recusa{QStringLiteral("Tipo de conteúdo não suportado: esperado text/xml.")};
    Chamada c;
    try {
        c.envelope = net::parseXml(r.corpo);
    } catch (const net::XmlError& e) {
        throw Recusa{e.message()};
    }
    const net::XmlElement* corpo = c.envelope.child(u"Body");
    if (c.envelope.name != QLatin1String("Envelope") || c.envelope.namespaceUri != kSoap || !corpo ||
        corpo->namespaceUri != kSoap || corpo->children.size() != 1)
        throw Recusa{QStringLiteral("Envelope SOAP 1.1 inválido.")};
    const net::XmlElement& op = corpo->children.front();
    const QByteArray acao = r.cabecalho("SOAPAction");
    if (acao != '"' + (kServico + QStringLiteral("ISMP/") + op.name).toUtf8() + '"')
        throw Recusa{QStringLiteral("SOAPAction '%1' não corresponde à operação '%2'.")
                         .arg(QString::fromUtf8(acao), op.name)};
    if (op.namespaceUri != kServico || !operacoes().contains(op.name))
        throw Recusa{QStringLiteral("Operação desconhecida: {%1}%2.").arg(op.namespaceUri, op.name)};
    const Operacao& forma = operacoes()[op.name];
    if (op.children.size() != 2 || op.children[0].name != QLatin1String("token") ||
        op.children[0].namespaceUri != kServico || op.children[1].name != forma.parametro ||
        op.children[1].namespaceUri != forma.ns)
        throw Recusa{QStringLiteral("A operação %1 espera token e %2, nessa ordem e em seus namespaces.")
                         .arg(op.name, forma.parametro)};
    if (!formaValida(Forma::Inteiro, op.children[0].text))
        throw Recusa{QStringLiteral("O token deve ser um inteiro.")};
    conferir(op.children[1], forma.contrato);
    c.operacao = op.name;
    c.token = op.children[0].text;
    return c;
}

class Resposta
{
public:
    explicit Resposta(const QString& operacao) : m_w(&m_bytes)
    {
        m_w.writeStartDocument();
        m_w.writeNamespace(kSoap, QStringLiteral("s"));
        m_w.writeStartElement(kSoap, QStringLiteral("Envelope"));
        m_w.writeStartElement(kSoap, QStringLiteral("Body"));
        m_w.writeDefaultNamespace(kServico);
        m_w.writeStartElement(kServico, operacao + QStringLiteral("Response"));
        m_w.writeNamespace(kRetornoIntegracao, QStringLiteral("a"));
        m_w.writeNamespace(kRetornoModelo, QStringLiteral("b"));
        m_w.writeNamespace(kXsi, QStringLiteral("i"));
        m_w.writeStartElement(kRetornoIntegracao, operacao + QStringLiteral("Result"));
    }

    // RetornoModelo: the error messages and TransacaoOk.
    void base(const QList<QPair<int, QString>>& erros)
    {
        mensagens(QStringLiteral("MensagensErro"), erros);
        m_w.writeTextElement(kRetornoModelo, QStringLiteral("TransacaoOk"), erros.isEmpty() ? "true" : "false");
    }

    void mensagens(const QString& lista, const QList<QPair<int, QString>>& itens)
    {
        m_w.writeStartElement(kRetornoModelo, lista);
        for (const auto& [codigo, texto] : itens) {
            m_w.writeStartElement(kRetornoModelo, QStringLiteral("RetornoMensagem"));
            m_w.writeTextElement(kRetornoModelo, QStringLiteral("Codigo"), QString::number(codigo));
            m_w.writeTextElement(kRetornoModelo, QStringLiteral("Mensagem"), texto);
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

    QXmlStreamWriter& w() { return m_w; }

    RespostaHttp fim()
    {
        m_w.writeEndDocument();
        return RespostaHttp::binario(m_bytes, "text/xml; charset=utf-8");
    }

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_w;
};

} // namespace

struct SmpStandin::Estado
{
    mutable QMutex mutex;
    QList<int> tokens;
    QList<SmpRegistrada> smps;
    int proximoNumero = 1;
    int codigoSucesso = 5;
    qint64 proximoId = 90000;

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        Chamada c;
        try {
            c = lerChamada(r);
        } catch (const Recusa& recusa) {
            return SmpStandin::falhaSoap(recusa.texto);
        }
        QMutexLocker lock(&mutex);
        Resposta resposta(c.operacao);
        if (!tokens.contains(c.token.toInt())) {
            resposta.base({{1, QStringLiteral("Token inválido ou expirado.")}});
            if (c.operacao == QLatin1String("InsereSMP")) {
                resposta.mensagens(QStringLiteral("MensagensAviso"), {});
                resposta.mensagens(QStringLiteral("MensagensSucesso"), {});
            }
            return resposta.fim();
        }
        if (c.operacao == QLatin1String("InsereSMP"))
            inserir(c.parametro(), r, resposta);
        else if (c.operacao == QLatin1String("BuscaSMP"))
            buscar(c.parametro(), resposta);
        else
            cancelar(c.parametro(), resposta);
        return resposta.fim();
    }

    SmpRegistrada* achar(const net::XmlElement& chamada)
    {
        for (SmpRegistrada& s : smps)
            if (QString::number(s.numero) == chamada.childText(u"NumeroSMP") &&
                QString::number(s.ano) == chamada.childText(u"AnoSMP"))
                return &s;
        return nullptr;
    }

    void inserir(const net::XmlElement& smp, const RequisicaoGravada& r, Resposta& resposta)
    {
        QList<QPair<int, QString>> erros;
        if (smp.childText(u"CNPJEmbarcador").isEmpty())
            erros.append({101, QStringLiteral("CNPJ do embarcador não informado.")});
        if (smp.childText(u"DataInicioViagem").isEmpty())
            erros.append({102, QStringLiteral("Data de início da viagem não informada.")});
        resposta.base(erros);
        if (!erros.isEmpty()) {
            resposta.mensagens(QStringLiteral("MensagensAviso"), {});
            resposta.mensagens(QStringLiteral("MensagensSucesso"), {});
            return;
        }
        SmpRegistrada nova;
        nova.numero = proximoNumero++;
        nova.ano = smp.childText(u"DataInicioViagem").left(4).toInt();
        nova.id = ++proximoId;
        nova.status = QStringLiteral("Em análise");
        nova.requisicao = QString::fromUtf8(r.corpo);
        smps.append(nova);
        QList<QPair<int, QString>> avisos;
        if (!smp.child(u"Veiculos"))
            avisos.append({201, QStringLiteral("SMP sem veículo informado.")});
        resposta.mensagens(QStringLiteral("MensagensAviso"), avisos);
        resposta.mensagens(QStringLiteral("MensagensSucesso"), {{codigoSucesso, QStringLiteral("SMP cadastrada.")}});
        resposta.w().writeTextElement(kRetornoIntegracao, QStringLiteral("AnoSMP"), QString::number(nova.ano));
        resposta.w().writeTextElement(kRetornoIntegracao, QStringLiteral("IdSMP"), QString::number(nova.id));
        resposta.w().writeTextElement(kRetornoIntegracao, QStringLiteral("NumeroSMP"), QString::number(nova.numero));
    }

    void buscar(const net::XmlElement& chamada, Resposta& resposta)
    {
        const SmpRegistrada* s = achar(chamada);
        resposta.base(s ? QList<QPair<int, QString>>() : QList<QPair<int, QString>>{{404, QStringLiteral("SMP não encontrada.")}});
        if (!s)
            return;
        QXmlStreamWriter& w = resposta.w();
        w.writeStartElement(kRetornoIntegracao, QStringLiteral("SMP"));
        w.writeNamespace(kModelo, QStringLiteral("c"));
        w.writeTextElement(kModelo, QStringLiteral("AnoSMP"), QString::number(s->ano));
        w.writeTextElement(kModelo, QStringLiteral("IdSMP"), QString::number(s->id));
        w.writeTextElement(kModelo, QStringLiteral("NumeroSMP"), QString::number(s->numero));
        w.writeTextElement(kModelo, QStringLiteral("Status"), s->status);
        w.writeEndElement();
    }

    void cancelar(const net::XmlElement& chamada, Resposta& resposta)
    {
        SmpRegistrada* s = achar(chamada);
        if (!s || s->cancelada) {
            resposta.base({{s ? 409 : 404, s ? QStringLiteral("SMP já cancelada.") : QStringLiteral("SMP não encontrada.")}});
        } else {
            s->cancelada = true;
            s->status = QStringLiteral("Cancelada");
            resposta.base({});
        }
        resposta.w().writeTextElement(kRetornoIntegracao, QStringLiteral("SMPCancelada"),
                                      s && s->cancelada ? "true" : "false");
    }
};

SmpStandin::SmpStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("SMP"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

SmpStandin::~SmpStandin()
{
    m_http->parar();
}

quint16 SmpStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void SmpStandin::parar()
{
    m_http->parar();
}

quint16 SmpStandin::porta() const
{
    return m_http->porta();
}

QString SmpStandin::urlServico() const
{
    return m_http->urlBase() + QStringLiteral("/ApisulLog.Integracao.SMP.svc");
}

ServidorHttpGravado& SmpStandin::http()
{
    return *m_http;
}

void SmpStandin::adicionarToken(int token)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->tokens.append(token);
}

void SmpStandin::setProximoNumero(int numero)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->proximoNumero = numero;
}

void SmpStandin::setCodigoSucesso(int codigo)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->codigoSucesso = codigo;
}

void SmpStandin::semearDemo()
{
    adicionarToken(4521);
}

QList<SmpRegistrada> SmpStandin::smps() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->smps;
}

RespostaHttp SmpStandin::falhaSoap(const QString& texto)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kSoap, QStringLiteral("s"));
    w.writeStartElement(kSoap, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap, QStringLiteral("Body"));
    w.writeStartElement(kSoap, QStringLiteral("Fault"));
    w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("s:Client"));
    w.writeTextElement(QStringLiteral("faultstring"), texto);
    w.writeEndDocument();
    return RespostaHttp::binario(bytes, "text/xml; charset=utf-8", 500);
}

} // namespace standin
