#include "billing/CorvantaCheckout_API_Conn.h"

#include "frame/conexao_propria.h"
#include "integrations/situacao_integracao.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDebug>

namespace billing {
namespace {

qint64 idApi(const QString& AIdAPI)
{
    bool ok = false;
    const double valor = AIdAPI.trimmed().toDouble(&ok);
    return ok ? qint64(valor) : 0;
}

} // namespace

TCorvantaCheckoutConn::TCorvantaCheckoutConn(QObject* owner)
    : QObject(owner),
      m_conexao(std::make_unique<frame::ConexaoPropria>(QStringLiteral("Não foi possível conectar ao banco de dados."))),
      m_cliente(this)
{
}

TCorvantaCheckoutConn::~TCorvantaCheckoutConn() = default;

TCorvantaCheckoutConn::DadosApi TCorvantaCheckoutConn::TDadosAPI(const QString& AIdAPI)
{
    db::Query api(nullptr, m_conexao->alias());
    api.setSqlText(QStringLiteral("SELECT NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA, TRIM(TOKEN) TOKEN, "
                                  "VALIDADE_TOKEN FROM MERVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :ID"));
    abrirConsulta(api, {{QStringLiteral("ID"), idApi(AIdAPI)}});
    DadosApi dados;
    if (api.isEmpty())
        return dados;
    dados.encontrada = true;
    dados.nome = api.fieldByName(QStringLiteral("NOME")).asString();
    dados.url = urlSemBarraFinal(api.fieldByName(QStringLiteral("URL")).asString());
    dados.usuario = api.fieldByName(QStringLiteral("USUARIO")).asString();
    dados.senha = api.fieldByName(QStringLiteral("SENHA")).asString();
    dados.token = api.fieldByName(QStringLiteral("TOKEN")).asString();
    if (!api.fieldByName(QStringLiteral("VALIDADE_TOKEN")).isNull())
        dados.validadeToken = api.fieldByName(QStringLiteral("VALIDADE_TOKEN")).asDateTime();
    return dados;
}

bool TCorvantaCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso)
{
    db::Query recurso(nullptr, m_conexao->alias());
    recurso.setSqlText(QStringLiteral(
        "SELECT COUNT(*) QUANTIDADE FROM MERVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN MERVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE A.ID_INTEGRACAO_API = :ID AND A.URL IS NOT NULL AND UPPER(R.NOME_RECURSO) = UPPER(:RECURSO)"));
    abrirConsulta(recurso, {{QStringLiteral("ID"), idApi(AIdAPI)}, {QStringLiteral("RECURSO"), ANomeRecurso}});
    return recurso.fields(0).asInteger() > 0;
}

QString TCorvantaCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso)
{
    db::Query recurso(nullptr, m_conexao->alias());
    recurso.setSqlText(QStringLiteral("SELECT STORED_PROCEDURE FROM MERVA_MAT.INTEGRACAO_RECURSO "
                                      "WHERE ID_INTEGRACAO_API = :ID AND UPPER(NOME_RECURSO) = UPPER(:RECURSO) "
                                      "AND STORED_PROCEDURE IS NOT NULL ORDER BY ID_INTEGRACAO_RECURSO"));
    abrirConsulta(recurso, {{QStringLiteral("ID"), idApi(AIdAPI)}, {QStringLiteral("RECURSO"), ANomeRecurso}});
    return recurso.isEmpty() ? ANomeRecurso : recurso.fields(0).asString();
}

QString TCorvantaCheckoutConn::retornoExpirado(const QDateTime& agora)
{
    const net::OrderedJson data = net::OrderedJson::string(agora.toUTC().toString(Qt::ISODate));
    net::OrderedJson pagamento = net::OrderedJson::object();
    pagamento.add(QStringLiteral("$id"), net::OrderedJson::string(QStringLiteral("3")));
    pagamento.add(QStringLiteral("price"), net::OrderedJson::string(QStringLiteral("0")));
    pagamento.add(QStringLiteral("numberOfPayments"), net::OrderedJson::string(QStringLiteral("1")));
    pagamento.add(QStringLiteral("createdDate"), data);
    pagamento.add(QStringLiteral("status"), net::OrderedJson::string(QStringLiteral("EXPIRED")));
    net::OrderedJson pedido = net::OrderedJson::object();
    pedido.add(QStringLiteral("$id"), net::OrderedJson::string(QStringLiteral("2")));
    pedido.add(QStringLiteral("orderNumber"), net::OrderedJson::string(QString()));
    pedido.add(QStringLiteral("createdDate"), data);
    pedido.add(QStringLiteral("payment"), pagamento);
    net::OrderedJson retorno = net::OrderedJson::object();
    retorno.add(QStringLiteral("$id"), net::OrderedJson::string(QStringLiteral("1")));
    retorno.add(QStringLiteral("productId"), net::OrderedJson::string(QString()));
    retorno.add(QStringLiteral("createdDate"), data);
    retorno.add(QStringLiteral("orders"), net::OrderedJson::array()).append(pedido);
    return retorno.toJson();
}

void TCorvantaCheckoutConn::registrar(const QString& AIdAPI, const QString& ARecurso, const QString& AMetodoLog,
                                      const QString& Aid_integracao, int status, const QString& envio,
                                      const QString& retorno)
{
    // Logging never changes the call's outcome.
    try {
        db::Query recurso(nullptr, m_conexao->alias());
        recurso.setSqlText(QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM MERVA_MAT.INTEGRACAO_RECURSO "
                                          "WHERE ID_INTEGRACAO_API = :ID AND UPPER(NOME_RECURSO) = UPPER(:RECURSO) "
                                          "ORDER BY ID_INTEGRACAO_RECURSO"));
        abrirConsulta(recurso, {{QStringLiteral("ID"), idApi(AIdAPI)}, {QStringLiteral("RECURSO"), ARecurso}});
        if (recurso.isEmpty())
            return;
        gravarChamada(*m_conexao,
                      {recurso.fields(0).value(), operacaoLogDaLetra(AMetodoLog), Aid_integracao, status, envio,
                       retorno, retorno, relogio()},
                      false);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Não foi possível gravar o log da integração %1: %2")
                                    .arg(ARecurso, platform::messageOf(e));
    }
}

QString TCorvantaCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao,
                                           const net::OrderedJson& AJson, const QString& AParametro,
                                           int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                                           TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente)
{
    AJsonRetorno.clear();
    AStatusCode = 0;
    const QString corpo = AJson.toJson();
    // The status the log row is written with: the reply's, unless the call failed without one the
    // row could be judged by.
    int statusLog = 0;
    try {
        const DadosApi api = TDadosAPI(AIdAPI);
        if (api.url.isEmpty())
            throw platform::Error(QStringLiteral("URL API não informado."));
        QByteArray autorizacao;
        if (AAutenticacao == TAutenticacao::BASIC)
            autorizacao = ClienteApi::basica(api.usuario, api.senha);
        else if (const QString token = m_token.isEmpty() ? api.token : m_token; !token.isEmpty())
            autorizacao = ClienteApi::portador(token);
        QString endereco = api.url + QLatin1Char('/') + AServico;
        if (!AParametro.isEmpty())
            endereco += QLatin1Char('/') + AParametro;

        RespostaApi resposta;
        try {
            resposta = m_cliente.executar(verboDaOperacao(AOperacao, true), endereco, corpo.toUtf8(), autorizacao);
        } catch (const FalhaTransporte& falha) {
            statusLog = falha.recusada() ? integracoes::kStatusConexaoRecusada : kStatusFalhaVista;
            throw platform::Error(QStringLiteral("Erro ao executar ") + falha.message());
        }
        AJsonRetorno = resposta.corpo;
        AStatusCode = resposta.status;
        statusLog = resposta.status;
        if (resposta.status > 299) {
            if (AVerificaVigencia && resposta.corpo.isEmpty() && resposta.status == 404 && !ADataVigente)
                AJsonRetorno = retornoExpirado(relogio());
            else
                throw platform::Error(QStringLiteral("Erro ao executar ") + causaDaResposta(resposta.status, resposta.corpo));
        }
        // A reply that cannot be read is no concluded call, whatever its status said.
        if (!respostaLegivel(resposta.corpo)) {
            statusLog = kStatusFalhaVista;
            throw platform::Error(QStringLiteral("Erro ao executar (HTTP %1) a resposta do serviço não pôde ser lida: %2")
                                      .arg(resposta.status)
                                      .arg(resposta.corpo.trimmed().left(200)));
        }
        registrar(AIdAPI, ARecurso, AMetodoLog, Aid_integracao, statusLog, corpo, AJsonRetorno);
        return QStringLiteral("OK");
    } catch (const std::exception& e) {
        const QString resultado = objetoErro(platform::messageOf(e), AStatusCode > 299 ? AStatusCode : 0);
        registrar(AIdAPI, ARecurso, AMetodoLog, Aid_integracao, statusLog == 0 ? kStatusFalhaVista : statusLog, corpo,
                  AJsonRetorno.isEmpty() ? resultado : AJsonRetorno);
        return resultado;
    }
}

} // namespace billing
