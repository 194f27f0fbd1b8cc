#include "standin/services/plugboleto/plugboleto.h"

#include "platform/core/windows1252.h"
#include "standin/services/plugboleto/pdf_boletos.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>

namespace standin {

namespace {

const QString kRaiz = QStringLiteral("/api/v1/");

QString textoAmbiente(AmbientePlugBoleto ambiente)
{
    return ambiente == AmbientePlugBoleto::Producao ? QStringLiteral("producao") : QStringLiteral("sandbox");
}

RespostaHttp json(const QJsonObject& objeto, int status = 200)
{
    return RespostaHttp::binario(QJsonDocument(objeto).toJson(QJsonDocument::Compact),
                                 "application/json; charset=utf-8", status);
}

RespostaHttp erro(const QString& mensagem, int status)
{
    return json(
        {{QStringLiteral("_status"), QStringLiteral("erro")}, {QStringLiteral("_mensagem"), mensagem}},
        status);
}

RespostaHttp sucesso(const QJsonValue& dados)
{
    return json({{QStringLiteral("_status"), QStringLiteral("sucesso")}, {QStringLiteral("_dados"), dados}});
}

bool cnpjValido(const QString& cnpj)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{14}$"));
    return digitos.match(cnpj).hasMatch();
}

// The environment and the resource of a path: "/sandbox/api/v1/boletos/lote" gives the sandbox and
// "boletos/lote". Another shape gives no resource.
struct Rota
{
    AmbientePlugBoleto ambiente = AmbientePlugBoleto::Sandbox;
    QString recurso;
};

std::optional<Rota> rotaDe(const QString& caminho)
{
    for (const AmbientePlugBoleto ambiente : {AmbientePlugBoleto::Producao, AmbientePlugBoleto::Sandbox}) {
        const QString prefixo = QLatin1Char('/') + textoAmbiente(ambiente) + kRaiz;
        if (caminho.startsWith(prefixo, Qt::CaseInsensitive))
            return Rota{ambiente, caminho.mid(prefixo.size())};
    }
    return std::nullopt;
}

QString texto(const QJsonObject& objeto, const char* chave)
{
    const QJsonValue v = objeto.value(QLatin1String(chave));
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
}

} // namespace

struct PlugBoletoStandin::Estado
{
    mutable QMutex mutex;
    QHash<QString, QString> softwareHouses; // cnpj -> token
    QList<BoletoPlugBoleto> boletos;
    QList<ProtocoloPlugBoleto> protocolos;
    int consultasAteImpressao = 0;
    int proximoBoleto = 1;
    int proximoProtocolo = 1;
    std::function<void(const QString&)> registro;

    BoletoPlugBoleto* boleto(AmbientePlugBoleto ambiente, const QString& cedente, const QString& id)
    {
        for (BoletoPlugBoleto& b : boletos)
            if (b.ambiente == ambiente && b.cnpjCedente == cedente && b.idIntegracao == id)
                return &b;
        return nullptr;
    }

    RespostaHttp tratar(const RequisicaoGravada& r, bool hostImpressao)
    {
        const RespostaHttp resposta = responder(r, hostImpressao);
        std::function<void(const QString&)> gravar;
        {
            QMutexLocker lock(&mutex);
            gravar = registro;
        }
        if (gravar)
            gravar(QStringLiteral("%1 %2 %3 %4")
                       .arg(hostImpressao ? QStringLiteral("impressao") : QStringLiteral("principal"),
                            QString::fromLatin1(r.metodo), r.caminho())
                       .arg(resposta.status));
        return resposta;
    }

    RespostaHttp responder(const RequisicaoGravada& r, bool hostImpressao)
    {
        const std::optional<Rota> rota = rotaDe(r.caminho());
        if (!rota)
            return erro(QStringLiteral("Recurso não encontrado."), 404);
        const QString cnpjSh = QString::fromLatin1(r.cabecalho("cnpj-sh"));
        const QString tokenSh = QString::fromLatin1(r.cabecalho("token-sh"));
        const QString cedente = QString::fromLatin1(r.cabecalho("cnpj-cedente"));
        QMutexLocker lock(&mutex);
        if (tokenSh.isEmpty() || softwareHouses.value(cnpjSh) != tokenSh)
            return erro(QStringLiteral("Software house não autorizada."), 403);
        if (!cnpjValido(cedente))
            return erro(QStringLiteral("Cedente inválido."), 403);

        const QString& recurso = rota->recurso;
        if (hostImpressao) {
            if (r.metodo == "GET" && recurso.startsWith(QLatin1String("boletos/impressao/lote/")))
                return pdf(rota->ambiente, recurso.mid(23));
            return erro(QStringLiteral("Recurso não encontrado."), 404);
        }
        if (r.metodo == "POST" && recurso == QLatin1String("boletos/lote"))
            return incluir(rota->ambiente, cedente, r.corpo);
        if (r.metodo == "GET" && recurso == QLatin1String("boletos"))
            return consultar(rota->ambiente, cedente, r.valorConsulta(QStringLiteral("IdIntegracao")));
        if (r.metodo == "POST" && recurso == QLatin1String("boletos/impressao/lote"))
            return solicitarImpressao(rota->ambiente, cedente, r.corpo);
        if (r.metodo == "POST" && recurso == QLatin1String("boletos/descarta/lote"))
            return descartar(rota->ambiente, cedente, r.corpo);
        return erro(QStringLiteral("Recurso não encontrado."), 404);
    }

    RespostaHttp incluir(AmbientePlugBoleto ambiente, const QString& cedente, const QByteArray& corpo)
    {
        const QJsonDocument documento = QJsonDocument::fromJson(platform::deWindows1252(corpo).toUtf8());
        if (!documento.isArray() || documento.array().isEmpty())
            return erro(QStringLiteral("O corpo deve ser uma lista de boletos."), 400);
        const QJsonArray lista = documento.array();
        for (const QJsonValue& item : lista) {
            const QJsonObject b = item.toObject();
            for (const char* obrigatorio :
                 {"CedenteContaNumero", "CedenteContaCodigoBanco", "CedenteConvenioNumero"})
                if (texto(b, obrigatorio).trimmed().isEmpty())
                    return erro(QStringLiteral("Campo obrigatório não informado: %1.")
                                    .arg(QString::fromLatin1(obrigatorio)),
                                400);
        }
        QJsonArray incluidos, falhas;
        for (const QJsonValue& item : lista) {
            const QJsonObject b = item.toObject();
            const QString nossoNumero = texto(b, "TituloNossoNumero").trimmed();
            if (nossoNumero.isEmpty()) {
                falhas.append(
                    QJsonObject{{QStringLiteral("_erro"),
                                 QJsonObject{{QStringLiteral("erros"),
                                              QJsonObject{{QStringLiteral("TituloNossoNumero"),
                                                           QStringLiteral("Campo obrigatório.")}}}}}});
                continue;
            }
            const auto existente =
                std::find_if(boletos.cbegin(), boletos.cend(), [&](const BoletoPlugBoleto& x) {
                    return x.ambiente == ambiente && x.cnpjCedente == cedente &&
                           x.nossoNumero == nossoNumero && !x.descartado;
                });
            if (existente != boletos.cend()) {
                falhas.append(QJsonObject{
                    {QStringLiteral("_dados"),
                     QJsonObject{{QStringLiteral("idintegracao"), existente->idIntegracao}}},
                    {QStringLiteral("_erro"),
                     QJsonObject{
                         {QStringLiteral("erros"),
                          QJsonObject{{QStringLiteral("TituloNossoNumero"),
                                       QStringLiteral("Já existe um boleto com este nosso número.")}}}}}});
                continue;
            }
            BoletoPlugBoleto novo;
            novo.idIntegracao = QStringLiteral("PB%1").arg(proximoBoleto++, 6, 10, QLatin1Char('0'));
            novo.ambiente = ambiente;
            novo.cnpjCedente = cedente;
            novo.nossoNumero = nossoNumero;
            novo.json = QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact));
            boletos.append(novo);
            incluidos.append(QJsonObject{{QStringLiteral("idintegracao"), novo.idIntegracao},
                                         {QStringLiteral("situacao"), novo.situacao},
                                         {QStringLiteral("TituloNossoNumero"), nossoNumero}});
        }
        return sucesso(
            QJsonObject{{QStringLiteral("_sucesso"), incluidos}, {QStringLiteral("_falha"), falhas}});
    }

    RespostaHttp consultar(AmbientePlugBoleto ambiente, const QString& cedente, const QString& id)
    {
        QJsonArray dados;
        if (const BoletoPlugBoleto* b = boleto(ambiente, cedente, id))
            dados.append(QJsonObject{
                {QStringLiteral("IdIntegracao"), b->idIntegracao},
                {QStringLiteral("TituloNossoNumero"), b->nossoNumero},
                {QStringLiteral("situacao"), b->descartado ? QStringLiteral("DESCARTADO") : b->situacao},
                {QStringLiteral("motivo"), b->motivo}});
        return sucesso(dados);
    }

    RespostaHttp solicitarImpressao(AmbientePlugBoleto ambiente, const QString& cedente,
                                    const QByteArray& corpo)
    {
        const QJsonObject pedido =
            QJsonDocument::fromJson(platform::deWindows1252(corpo).toUtf8()).object();
        const QJsonArray ids = pedido.value(QStringLiteral("Boletos")).toArray();
        if (ids.isEmpty())
            return erro(QStringLiteral("Nenhum boleto informado."), 400);
        ProtocoloPlugBoleto protocolo;
        protocolo.ambiente = ambiente;
        protocolo.tipoImpressao = pedido.value(QStringLiteral("TipoImpressao")).toInt();
        protocolo.consultasAtePronto = consultasAteImpressao;
        for (const QJsonValue& valor : ids) {
            const BoletoPlugBoleto* b = boleto(ambiente, cedente, valor.toString());
            if (!b || b->descartado)
                return erro(QStringLiteral("Boleto %1 não encontrado.").arg(valor.toString()), 400);
            if (b->situacao.compare(QLatin1String("FALHA"), Qt::CaseInsensitive) == 0)
                return json({{QStringLiteral("_status"), QStringLiteral("erro")},
                             {QStringLiteral("_mensagem"), QStringLiteral("Boleto em situação FALHA.")},
                             {QStringLiteral("_dados"),
                              QJsonObject{{QStringLiteral("idintegracao"), b->idIntegracao},
                                          {QStringLiteral("situacao"), QStringLiteral("FALHA")}}}});
            protocolo.ids << b->idIntegracao;
        }
        protocolo.protocolo = QStringLiteral("P%1").arg(proximoProtocolo++, 4, 10, QLatin1Char('0'));
        protocolos.append(protocolo);
        QJsonObject dados{{QStringLiteral("protocolo"), protocolo.protocolo}};
        if (protocolo.consultasAtePronto > 0)
            dados.insert(QStringLiteral("situacao"), QStringLiteral("PROCESSANDO"));
        return sucesso(dados);
    }

    RespostaHttp pdf(AmbientePlugBoleto ambiente, const QString& numero)
    {
        const auto p = std::find_if(protocolos.begin(), protocolos.end(), [&](const ProtocoloPlugBoleto& x) {
            return x.ambiente == ambiente && x.protocolo == numero;
        });
        if (p == protocolos.end())
            return erro(QStringLiteral("Protocolo %1 não encontrado.").arg(numero), 404);
        if (p->consultas++ < p->consultasAtePronto)
            return sucesso(QJsonObject{{QStringLiteral("protocolo"), p->protocolo},
                                       {QStringLiteral("situacao"), QStringLiteral("PROCESSANDO")}});
        QList<QStringList> paginas;
        for (const QString& id : p->ids) {
            const auto b = std::find_if(boletos.cbegin(), boletos.cend(),
                                        [&](const BoletoPlugBoleto& x) { return x.idIntegracao == id; });
            if (b == boletos.cend())
                continue;
            const QJsonObject dados = QJsonDocument::fromJson(b->json.toUtf8()).object();
            paginas << QStringList{
                QStringLiteral("Boleto registrado no PlugBoleto (%1)").arg(textoAmbiente(ambiente)),
                QStringLiteral("Identificador: ") + id,
                QStringLiteral("Nosso número: ") + b->nossoNumero,
                QStringLiteral("Pagador: ") + texto(dados, "SacadoNome"),
                QStringLiteral("Vencimento: ") + texto(dados, "TituloDataVencimento"),
                QStringLiteral("Valor: R$ ") + texto(dados, "TituloValor")};
        }
        return RespostaHttp::binario(pdfBoletos(paginas), "application/pdf");
    }

    RespostaHttp descartar(AmbientePlugBoleto ambiente, const QString& cedente, const QByteArray& corpo)
    {
        const QJsonArray ids = QJsonDocument::fromJson(platform::deWindows1252(corpo).toUtf8()).array();
        if (ids.isEmpty())
            return erro(QStringLiteral("Nenhum boleto informado."), 400);
        QJsonArray descartados, falhas;
        for (const QJsonValue& valor : ids) {
            BoletoPlugBoleto* b = boleto(ambiente, cedente, valor.toString());
            if (!b) {
                falhas.append(
                    QJsonObject{{QStringLiteral("idintegracao"), valor.toString()},
                                {QStringLiteral("_erro"), QStringLiteral("Boleto não encontrado.")}});
                continue;
            }
            b->descartado = true;
            descartados.append(QJsonObject{{QStringLiteral("idintegracao"), b->idIntegracao}});
        }
        return sucesso(
            QJsonObject{{QStringLiteral("_sucesso"), descartados}, {QStringLiteral("_falha"), falhas}});
    }
};

PlugBoletoStandin::PlugBoletoStandin() : m_estado(std::make_shared<Estado>())
{
    Estado* estado = m_estado.get();
    m_principal = std::make_unique<ServidorHttpGravado>(
        QStringLiteral("PlugBoleto"),
        [estado](const RequisicaoGravada& r) { return estado->tratar(r, false); });
    m_impressao = std::make_unique<ServidorHttpGravado>(
        QStringLiteral("PlugBoleto impressão"),
        [estado](const RequisicaoGravada& r) { return estado->tratar(r, true); });
}

PlugBoletoStandin::~PlugBoletoStandin()
{
    parar();
}

void PlugBoletoStandin::iniciar(quint16 portaPrincipal, quint16 portaImpressao)
{
    try {
        m_principal->iniciar(portaPrincipal);
        m_impressao->iniciar(portaImpressao);
    } catch (...) {
        parar();
        throw;
    }
}

void PlugBoletoStandin::parar()
{
    m_impressao->parar();
    m_principal->parar();
}

quint16 PlugBoletoStandin::portaPrincipal() const
{
    return m_principal->porta();
}

quint16 PlugBoletoStandin::portaImpressao() const
{
    return m_impressao->porta();
}

QString PlugBoletoStandin::urlPrincipal(AmbientePlugBoleto ambiente) const
{
    return m_principal->urlBase() + QLatin1Char('/') + textoAmbiente(ambiente);
}

QString PlugBoletoStandin::urlImpressao(AmbientePlugBoleto ambiente) const
{
    return m_impressao->urlBase() + QLatin1Char('/') + textoAmbiente(ambiente);
}

ServidorHttpGravado& PlugBoletoStandin::principal()
{
    return *m_principal;
}

ServidorHttpGravado& PlugBoletoStandin::impressao()
{
    return *m_impressao;
}

void PlugBoletoStandin::adicionarSoftwareHouse(const QString& cnpj, const QString& token)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->softwareHouses.insert(cnpj, token);
}

void PlugBoletoStandin::semearDemo(const QString& token)
{
    if (!token.isEmpty())
        adicionarSoftwareHouse(QString::fromLatin1(kCnpjSoftwareHouseDemo), token);
    // The demo's first poll of a protocol still finds it processing, so its log shows the wait.
    setConsultasAteImpressao(1);
}

void PlugBoletoStandin::setConsultasAteImpressao(int consultas)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->consultasAteImpressao = std::max(0, consultas);
}

void PlugBoletoStandin::definirSituacao(const QString& idIntegracao, const QString& situacao,
                                        const QString& motivo)
{
    QMutexLocker lock(&m_estado->mutex);
    for (BoletoPlugBoleto& b : m_estado->boletos) {
        if (b.idIntegracao == idIntegracao) {
            b.situacao = situacao;
            b.motivo = motivo;
        }
    }
}

QList<BoletoPlugBoleto> PlugBoletoStandin::boletos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->boletos;
}

std::optional<BoletoPlugBoleto> PlugBoletoStandin::boleto(const QString& idIntegracao) const
{
    QMutexLocker lock(&m_estado->mutex);
    for (const BoletoPlugBoleto& b : m_estado->boletos)
        if (b.idIntegracao == idIntegracao)
            return b;
    return std::nullopt;
}

QList<ProtocoloPlugBoleto> PlugBoletoStandin::protocolos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->protocolos;
}

void PlugBoletoStandin::setRegistro(std::function<void(const QString&)> registro)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->registro = std::move(registro);
}

void PlugBoletoStandin::limpar()
{
    {
        QMutexLocker lock(&m_estado->mutex);
        m_estado->boletos.clear();
        m_estado->protocolos.clear();
    }
    for (ServidorHttpGravado* s : {m_principal.get(), m_impressao.get()}) {
        s->limparRoteiros();
        s->limparRequisicoes();
    }
}

} // namespace standin
