/*
 * Sends JSON requests to an API looked up by name in the register tables and logs how they went.
 * RequestJson drives the work: TDadosAPI reads the address and credentials, the HTTP client makes
 * the exchange, the reply is checked for its expected members, and registrar writes the log row
 * under the resource that TIntegracaoRecurso finds. The log goes through the object's own
 * connection, held in m_conexao for its whole life. A caller that knows only a resource name asks
 * RetornaNomeServico for the path first and passes that path to RequestJson.
 */
#include "billing/Webhooks_API_Conn.h"

#include "frame/U_MERVA.h"
#include "frame/conexao_propria.h"
#include "integrations/situacao_integracao.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace billing {
namespace {

// Null stands alike for text that did not parse, for JSON that is not an object and for an absent
// key, so RequestJson needs a single test for all three.
const net::OrderedJson* membro(const std::optional<net::OrderedJson>& objeto, const char* chave)
{
    return objeto && objeto->isObject() ? objeto->member(QString::fromLatin1(chave)) : nullptr;
}

} // namespace

TConexao::TConexao(QObject* owner)
    : QObject(owner), m_conexao(std::make_unique<frame::ConexaoPropria>()), m_cliente(this)
{
}

// Defined here because the header only forward-declares frame::ConexaoPropria, and the unique_ptr
// needs the complete type to delete it.
TConexao::~TConexao() = default;

bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso)
{
    return VerificaRecursoIntegracao(ANomeApi, ANomeRecurso);
}

// The API matches when its name contains ANomeApi, so several can qualify; the ordering by id
// makes the lowest registered one win every time.
QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso)
{
    db::Query recurso;
    recurso.setSqlText(QStringLiteral(
        "SELECT R.STORED_PROCEDURE FROM MERVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN MERVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE INSTR(UPPER(A.NOME), UPPER(:API)) > 0 AND A.URL IS NOT NULL "
        "AND UPPER(R.NOME_RECURSO) = UPPER(:RECURSO) AND R.STORED_PROCEDURE IS NOT NULL "
        "ORDER BY A.ID_INTEGRACAO_API, R.ID_INTEGRACAO_RECURSO"));
    abrirConsulta(recurso, {{QStringLiteral("API"), ANomeApi}, {QStringLiteral("RECURSO"), ANomeRecurso}});
    return recurso.isEmpty() ? ANomeRecurso : recurso.fields(0).asString();
}

// Unlike the resource queries, this one wants the whole API name, differing at most in case. An
// unknown API and one with a blank URL both come back with an empty url, which RequestJson tests.
TConexao::DadosApi TConexao::TDadosAPI(const QString& ANomeApi)
{
    db::Query api(nullptr, m_conexao->alias());
    api.setSqlText(QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA "
                                  "FROM MERVA_MAT.INTEGRACAO_API WHERE UPPER(NOME) = UPPER(:NOME) "
                                  "ORDER BY ID_INTEGRACAO_API"));
    abrirConsulta(api, {{QStringLiteral("NOME"), ANomeApi}});
    DadosApi dados;
    if (api.isEmpty())
        return dados;
    dados.url = urlSemBarraFinal(api.fieldByName(QStringLiteral("URL")).asString());
    dados.usuario = api.fieldByName(QStringLiteral("USUARIO")).asString();
    dados.senha = api.fieldByName(QStringLiteral("SENHA")).asString();
    return dados;
}

// Works in two steps: the service path gives a resource name, then name and path together give the
// id. The second query accepts a path that merely contains the service, so a service found by no
// exact path can still match a resource that bears its name.
QVariant TConexao::TIntegracaoRecurso(const QString& ANomeApi, const QString& AServico)
{
    // The resource's name is the one whose path is the service; else the service itself.
    db::Query nome;
    nome.setSqlText(QStringLiteral(
        "SELECT R.NOME_RECURSO FROM MERVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN MERVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE INSTR(UPPER(A.NOME), UPPER(:API)) > 0 AND UPPER(R.STORED_PROCEDURE) = UPPER(:SERVICO) "
        "ORDER BY A.ID_INTEGRACAO_API, R.ID_INTEGRACAO_RECURSO"));
    abrirConsulta(nome, {{QStringLiteral("API"), ANomeApi}, {QStringLiteral("SERVICO"), AServico}});
    const QString recurso = nome.isEmpty() ? AServico : nome.fields(0).asString();

    db::Query linha(nullptr, m_conexao->alias());
    linha.setSqlText(QStringLiteral(
        "SELECT R.ID_INTEGRACAO_RECURSO FROM MERVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN MERVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE INSTR(UPPER(A.NOME), UPPER(:API)) > 0 AND UPPER(R.NOME_RECURSO) = UPPER(:RECURSO) "
        "AND INSTR(UPPER(R.STORED_PROCEDURE), UPPER(:SERVICO)) > 0 "
        "ORDER BY A.ID_INTEGRACAO_API, R.ID_INTEGRACAO_RECURSO"));
    abrirConsulta(linha, {{QStringLiteral("API"), ANomeApi},
                          {QStringLiteral("RECURSO"), recurso},
                          {QStringLiteral("SERVICO"), AServico}});
    return linha.isEmpty() ? QVariant() : linha.fields(0).value();
}

void TConexao::registrar(const QString& ANomeApi, const QString& AServico, const QString& AMetodoLog,
                         const QString& Aid_integracao, int status, const QString& envio, const QString& retorno,
                         const QString& mensagem)
{
    // A call whose service belongs to no registered resource leaves no log row, since the row is
    // keyed by the resource id.
    const QVariant recurso = TIntegracaoRecurso(ANomeApi, AServico);
    if (recurso.isNull())
        return;
    // The final true lets this row take over earlier pending rows of the same resource, operation
    // and key. The clock is read here, so the logged time is that of the logging, after the
    // exchange.
    gravarChamada(*m_conexao,
                  {recurso, operacaoLogDaLetra(AMetodoLog), Aid_integracao, status, envio, retorno, mensagem, relogio()},
                  true);
}

QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const net::OrderedJson& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno)
{
    const QString corpo = AJson.toJson();
    // Runs before the try block, so a database failure in this lookup reaches the caller as it is
    // and is not logged.
    const DadosApi api = TDadosAPI(ANomeApi);
    if (api.url.isEmpty())
        return objetoErro(QStringLiteral("URL API não informado."));

    QString resposta;
    bool foraDoPadrao = false;
    try {
        // With false, letters other than I, U and D give an empty verb. The exchange is then
        // skipped, resposta stays empty and the format check below raises its error, with
        // AStatusCode left as the caller set it.
        const QByteArray verbo = verboDaOperacao(AOperacao, false);
        if (!verbo.isEmpty()) {
            const RespostaApi r = m_cliente.executar(
                verbo, api.url + QLatin1Char('/') + AServico, corpo.toUtf8(), ClienteApi::basica(api.usuario, api.senha),
                {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                 {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}});
            // Set before the status is judged, so the caller also gets the code of a refused
            // request.
            AStatusCode = r.status;
            if (r.status >= 400) {
                // The service's own body wins when it has any text. Otherwise an error object is
                // built: a 500 with a blank body gives errorCode "500" and a message holding
                // "(HTTP 500)" and the note that no reason was given.
                const QString erro =
                    !r.corpo.trimmed().isEmpty()
                        ? r.corpo
                        : objetoErro(r.status == 403 ? QStringLiteral("403 : Permissão negada")
                                                     : QStringLiteral("Erro ao executar ") + causaDaResposta(r.status, r.corpo),
                                     r.status);
                registrar(ANomeApi, AServico, AMetodoLog, Aid_integracao, r.status, corpo, QString(), erro);
                return erro;
            }
            resposta = r.corpo;
        }
        // "mensagem" is taken for "message", by key.
        const std::optional<net::OrderedJson> lido = net::OrderedJson::parse(resposta);
        const net::OrderedJson* status = membro(lido, "status");
        const net::OrderedJson* mensagem = membro(lido, "message");
        if (!mensagem)
            mensagem = membro(lido, "mensagem");
        // The flag tells the catch block that a reply did arrive, so that the log keeps the reply
        // itself beside the error text.
        if (!status || !mensagem) {
            foraDoPadrao = true;
            throw platform::Error(QStringLiteral("Atenção Json fora do padrão esperado pelo Corvanta ERP! Campos "
                                                 "esperados: status e message, por favor verifique!"));
        }
        // Logged before "status" is looked at, so the row holds the full reply even when the
        // service reports a business error in it.
        registrar(ANomeApi, AServico, AMetodoLog, Aid_integracao, AStatusCode, corpo, resposta, resposta);
        if (AJsonRetorno != QLatin1String("N"))
            return resposta;
        // Raised inside the try, so a reply such as status "Erro" passes through the catch block,
        // is logged there under kStatusFalhaVista and reaches the caller as an exception carrying
        // the reply's message.
        if (status->text() != QLatin1String("OK"))
            throw platform::Error(mensagem->text());
        return QStringLiteral("OK");
    } catch (const std::exception& e) {
        const QString falha = platform::messageOf(e);
        const auto* transporte = dynamic_cast<const FalhaTransporte*>(&e);
        // Only a refused connection has its own code; timeouts, dropped connections and format
        // errors share kStatusFalhaVista.
        const int codigo = transporte && transporte->recusada() ? integracoes::kStatusConexaoRecusada : kStatusFalhaVista;
        const QString resultado = foraDoPadrao ? resposta : objetoErro(falha);
        try {
            registrar(ANomeApi, AServico, AMetodoLog, Aid_integracao, codigo, corpo, resultado,
                      foraDoPadrao ? falha : resultado);
        } catch (const std::exception&) {
            // The call's own failure is the one to report.
        }
        // Only the text travels on. A caller cannot tell a refused connection by the exception's
        // type; that distinction remains in the logged code.
        throw platform::Error(falha);
    }
}

} // namespace billing
