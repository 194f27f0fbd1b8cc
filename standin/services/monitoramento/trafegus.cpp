#include "standin/services/monitoramento/trafegus.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMutex>
#include <QMutexLocker>

namespace standin {
namespace {

QString membroTexto(const net::OrderedJson& objeto, const char* nome)
{
    const net::OrderedJson* v = objeto.isObject() ? objeto.member(QString::fromLatin1(nome)) : nullptr;
    return v ? v->text() : QString();
}

// The one object of {"<kind>":[{...}]}; nullptr when the body is not so.
const net::OrderedJson* unicoItem(const net::OrderedJson& corpo, const char* tipo)
{
    const net::OrderedJson* lista = corpo.isObject() ? corpo.member(QString::fromLatin1(tipo)) : nullptr;
    if (!lista || !lista->isArray() || lista->items().size() != 1 || !lista->items().front().isObject())
        return nullptr;
    return &lista->items().front();
}

RespostaHttp mensagem(const QString& texto)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QStringLiteral("mensagem"), net::OrderedJson::array()).append(net::OrderedJson::string(texto));
    return rest::json(corpo);
}

RespostaHttp codigo(const char* chave, const QString& valor)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QString::fromLatin1(chave), net::OrderedJson::string(valor));
    return rest::json(corpo);
}

} // namespace

struct TrafegusStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    QByteArray aplicacao;
    QMap<QString, QString> veiculos;
    QMap<QString, QString> motoristas;
    QMap<QString, QString> ajudantes;
    QMap<QString, QString> transportadores;
    QMap<QString, ViagemTrafegus> viagens;
    int proximoCodigo = 1000;

    QString novoCodigo() { return QString::number(++proximoCodigo); }

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        QMutexLocker lock(&mutex);
        const QByteArray basica = "Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64();
        if (usuario.isEmpty() || r.cabecalho("Authorization") != basica || r.cabecalho("X-App-Trafegus") != aplicacao)
            return rest::erro(QStringLiteral("Acesso não autorizado"), 401);
        const std::optional<net::OrderedJson> corpo = rest::corpoJson(r);
        if (!corpo)
            return rest::erro(QStringLiteral("Corpo JSON esperado"), 400);
        const QStringList partes = rest::segmentos(r, QStringLiteral("api"));
        if (partes.isEmpty())
            return rest::erro(QStringLiteral("Recurso inexistente"), 404);
        const QString recurso = partes.at(0);
        if (r.metodo == "GET" && partes.size() == 2)
            return buscar(recurso, partes.at(1));
        if (r.metodo == "POST" && partes.size() == 1)
            return recurso == QLatin1String("viagem") ? inserirViagem(*corpo, r.corpo) : incluir(recurso, *corpo);
        if (r.metodo == "PUT" && partes.size() == 3 && recurso == QLatin1String("viagem") &&
            partes.at(2) == QLatin1String("status"))
            return mudarStatus(partes.at(1), *corpo);
        return rest::erro(QStringLiteral("Recurso inexistente"), 404);
    }

    QMap<QString, QString>* cadastro(const QString& recurso)
    {
        if (recurso == QLatin1String("veiculo"))
            return &veiculos;
        if (recurso == QLatin1String("motorista"))
            return &motoristas;
        if (recurso == QLatin1String("ajudante"))
            return &ajudantes;
        if (recurso == QLatin1String("transportador"))
            return &transportadores;
        return nullptr;
    }

    RespostaHttp buscar(const QString& recurso, const QString& chave)
    {
        const QMap<QString, QString>* lista = cadastro(recurso);
        if (!lista)
            return rest::erro(QStringLiteral("Recurso inexistente"), 404);
        return lista->contains(chave) ? codigo("codigo", lista->value(chave)) : rest::json(QStringLiteral("{}"));
    }

    RespostaHttp incluir(const QString& recurso, const net::OrderedJson& corpo)
    {
        struct Forma
        {
            const char* recurso;
            const char* chave;
            const char* resposta;
        };
        static const Forma formas[] = {
            {"veiculo", "placa", "codigo_veiculo"},
            {"motorista", "cpf_motorista", "codigo_motorista"},
            {"ajudante", "cpf_ajudante", "codigo_embarcador"},
            {"transportador", "documento_transportador", "codigo_transportador"},
        };
        for (const Forma& f : formas) {
            if (recurso != QLatin1String(f.recurso))
                continue;
            const net::OrderedJson* item = unicoItem(corpo, f.recurso);
            if (!item)
                return rest::erro(QStringLiteral("Informe um %1").arg(recurso), 200);
            const QString chave = membroTexto(*item, f.chave);
            const QString detalhe = recurso == QLatin1String("veiculo") ? membroTexto(*item, "tipo_veiculo")
                                                                         : membroTexto(*item, "nome");
            if (chave.isEmpty() || detalhe.isEmpty())
                return rest::erro(QStringLiteral("Campos obrigatórios do %1 não informados").arg(recurso), 200);
            QMap<QString, QString>& lista = *cadastro(recurso);
            if (!lista.contains(chave))
                lista.insert(chave, novoCodigo());
            return codigo(f.resposta, lista.value(chave));
        }
        return rest::erro(QStringLiteral("Recurso inexistente"), 404);
    }

    RespostaHttp inserirViagem(const net::OrderedJson& corpo, const QByteArray& bruto)
    {
        const net::OrderedJson* viagem = unicoItem(corpo, "viagem");
        if (!viagem)
            return mensagem(QStringLiteral("Informe uma viagem"));
        if (membroTexto(*viagem, "viag_codigo_externo").isEmpty() || membroTexto(*viagem, "viag_pgpg_codigo").isEmpty())
            return mensagem(QStringLiteral("Código externo e PGR da viagem são obrigatórios"));
        if (!transportadores.contains(membroTexto(*viagem, "documento_transportador")))
            return mensagem(QStringLiteral("Transportador não cadastrado"));
        const auto primeiro = [&](const char* lista, const char* campo) {
            const net::OrderedJson* l = viagem->member(QString::fromLatin1(lista));
            return l && l->isArray() && !l->items().empty() ? membroTexto(l->items().front(), campo) : QString();
        };
        if (!veiculos.contains(primeiro("veiculos", "placa")))
            return mensagem(QStringLiteral("Veículo não cadastrado"));
        if (!motoristas.contains(primeiro("motoristas", "cpf_moto")))
            return mensagem(QStringLiteral("Motorista não cadastrado"));
        ViagemTrafegus nova;
        nova.codigo = novoCodigo();
        nova.documento = QString::fromUtf8(bruto);
        viagens.insert(nova.codigo, nova);
        return codigo("cod_viagem", nova.codigo);
    }

    RespostaHttp mudarStatus(const QString& codigoViagem, const net::OrderedJson& corpo)
    {
        if (!viagens.contains(codigoViagem))
            return rest::erro(QStringLiteral("Viagem não encontrada"), 404);
        const net::OrderedJson* status = corpo.isObject() ? corpo.member(QStringLiteral("status_viagem")) : nullptr;
        const QString novo = status ? membroTexto(*status, "id_novo_status") : QString();
        ViagemTrafegus& viagem = viagens[codigoViagem];
        if (novo == QLatin1String("1") && viagem.status == 1)
            viagem.status = 2;
        else if (novo == QLatin1String("2") && viagem.status != 3)
            viagem.status = 3;
        else
            return rest::erro(QStringLiteral("Mudança de status não permitida"), 422);
        return rest::json(QStringLiteral("{\"mensagem\":\"Status da viagem alterado\"}"), 201);
    }
};

TrafegusStandin::TrafegusStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("Trafegus"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

TrafegusStandin::~TrafegusStandin()
{
    m_http->parar();
}

quint16 TrafegusStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void TrafegusStandin::parar()
{
    m_http->parar();
}

quint16 TrafegusStandin::porta() const
{
    return m_http->porta();
}

QString TrafegusStandin::urlBase() const
{
    return m_http->urlBase() + QStringLiteral("/api/");
}

ServidorHttpGravado& TrafegusStandin::http()
{
    return *m_http;
}

void TrafegusStandin::setConta(const QString& usuario, const QString& senha, const QByteArray& aplicacao)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
    m_estado->aplicacao = aplicacao;
}

void TrafegusStandin::semearDemo()
{
    setConta(QStringLiteral("transdemo"), QStringLiteral("demo-trafegus"), "101");
}

void TrafegusStandin::adicionarVeiculo(const QString& placa, const QString& codigo)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->veiculos.insert(placa, codigo);
}

void TrafegusStandin::adicionarMotorista(const QString& cpf, const QString& codigo)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->motoristas.insert(cpf, codigo);
}

QMap<QString, QString> TrafegusStandin::veiculos() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->veiculos;
}

QMap<QString, QString> TrafegusStandin::motoristas() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->motoristas;
}

QMap<QString, QString> TrafegusStandin::ajudantes() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->ajudantes;
}

QMap<QString, QString> TrafegusStandin::transportadores() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->transportadores;
}

QMap<QString, ViagemTrafegus> TrafegusStandin::viagens() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->viagens;
}

} // namespace standin
