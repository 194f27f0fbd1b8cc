// The common frame of a REST resource call: the register lookup and its checks, the request, the
// reply-status check, the key search in replies and the login of each layout.

#include "integrations/monitoramento_viagens.h"

#include "edoc_core/cores_log.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"

namespace integracoes {
namespace {

// Depth-first through objects and the first element of arrays; see getCamposJsonString.
QString buscarChave(const net::OrderedJson& objeto, const QString& chave)
{
    for (const auto& [nome, valor] : objeto.members()) {
        if (valor.isObject()) {
            const QString achado = buscarChave(valor, chave);
            if (!achado.isEmpty())
                return achado;
        } else if (valor.isArray()) {
            if (valor.items().empty() || !valor.items().front().isObject())
                throw platform::Error(QStringLiteral("lista sem objeto"));
            const QString achado = buscarChave(valor.items().front(), chave);
            if (!achado.isEmpty())
                return achado;
        } else if (nome.trimmed().compare(chave, Qt::CaseInsensitive) == 0) {
            return valor.text();
        }
    }
    return {};
}

// The login body as the log keeps it: the uuid (the Pathfind password) never leaves in the clear.
const QString kMascara = QStringLiteral("********");

} // namespace

void MonitoramentoViagens::validarStatusCode(int status)
{
    if (status == 400 || status == 404)
        throw platform::Error(QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API"));
    if (status == 401)
        throw platform::Error(QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API"));
    if (status == 403)
        throw platform::Error(QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet"));
    if (status == 402 || (status >= 405 && status <= 499))
        throw platform::Error(QStringLiteral("Falha de Comunicação"));
}

QString MonitoramentoViagens::getCamposJsonString(const QString& json, const QString& chave)
{
    // Read as ASCII: other characters become "?", as the values searched are codes and ids.
    QString ascii = json;
    for (QChar& c : ascii)
        if (c.unicode() > 0x7F)
            c = QLatin1Char('?');
    const std::optional<net::OrderedJson> lido = net::OrderedJson::parse(ascii);
    if (!lido || !lido->isObject())
        return {};
    try {
        return buscarChave(*lido, chave.trimmed());
    } catch (const platform::Error&) {
        return {};
    }
}

std::optional<MonitoramentoViagens::Recurso>
MonitoramentoViagens::localizarRecurso(const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
                                       FimVerificacao fim, bool ambasVerificacoes, bool limparJsonEnvio)
{
    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsFloat(AIdAPI);
    Q_ParametrosIntegracao->paramByName(QStringLiteral("NOME_RECURSO")).setAsString(ARecurso);
    Q_ParametrosIntegracao->open();
    const auto campo = [&](const char* nome) {
        return Q_ParametrosIntegracao->isEmpty() ? QString() : Q_ParametrosIntegracao->fieldByName(QLatin1String(nome)).asString();
    };
    QString linha;
    const auto pendente = [&](const QString& identificador, const QString& texto) {
        vStatusCode = 999;
        vRecurso = recursoProprio;
        vIdentificador = identificador;
        if (limparJsonEnvio)
            vJsonEnvio.clear();
        if (fim != FimVerificacao::Lancar)
            exibirLog(texto, edoc::cor::falha());
        if (linha.isEmpty())
            linha = texto;
    };
    if (campo("USUARIO").isEmpty() || campo("SENHA").isEmpty())
        pendente(QStringLiteral("Autenticação Pendente"),
                 QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"));
    if ((linha.isEmpty() || ambasVerificacoes) && campo("NOME_RECURSO") != ARecurso.toUpper())
        pendente(QStringLiteral("Recurso Pendente"),
                 QStringLiteral("Atenção, recurso ") + ARecurso + QStringLiteral(" não parametrizado na API ") +
                     platform::FormatSettings::instance().formatFloat(AIdAPI) +
                     QStringLiteral(", verifique no console de Integração."));
    if (linha.isEmpty())
        return Recurso{campo("RECURSO"), campo("USUARIO"), campo("SENHA"), campo("TOKEN"), campo("OPERADOR"),
                       campo("NOME_RECURSO")};
    switch (fim) {
    case FimVerificacao::Abortar: throw platform::Abort();
    case FimVerificacao::Lancar: throw platform::Error(linha);
    case FimVerificacao::Falso: vErro = true; return std::nullopt;
    }
    return std::nullopt;
}

const RespostaRest& MonitoramentoViagens::chamarRest(const QByteArray& verbo, const QString& url, const QString& corpo)
{
    m_rest.configurar(configuracao.tempoLimiteMs, configuracao.limiteRespostaBytes);
    m_rest.reset();
    if (layoutIntegracao() == QLatin1String("T")) {
        if (configuracao.aplicacaoTrafegus.isEmpty())
            throw platform::Error(QStringLiteral("O código da aplicação Trafegus não está configurado "
                                                 "([MonitoramentoViagem] AplicacaoTrafegus do mdfe.ini)."));
        m_rest.cabecalho("X-App-Trafegus", configuracao.aplicacaoTrafegus);
    }
    return m_rest.executar(verbo, url, corpo);
}

bool MonitoramentoViagens::Autenticacao(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Executando Autenticação"));
    const std::optional<Recurso> recurso =
        localizarRecurso(ARecurso, AIdAPI, QStringLiteral("Authenticate"), FimVerificacao::Falso, true);
    if (vErro || !recurso)
        throw platform::Abort();
    const QString layout = layoutIntegracao();
    if (layout == QLatin1String("T")) {
        m_rest.autenticacaoBasica(recurso->usuario, recurso->senha);
        return true;
    }
    if (layout != QLatin1String("P") && layout != QLatin1String("X"))
        return true;

    Q_ValidaToken->close();
    Q_ValidaToken->paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsFloat(AIdAPI);
    Q_ValidaToken->paramByName(QStringLiteral("NOME_RECURSO")).setAsString(ARecurso);
    Q_ValidaToken->open();
    const QString guardado = Q_ValidaToken->isEmpty() ? QString() : Q_ValidaToken->fieldByName(QStringLiteral("TOKEN")).asString();
    const QDateTime ponteiro = QDateTime::fromString(
        Q_ValidaToken->isEmpty() ? QString() : Q_ValidaToken->fieldByName(QStringLiteral("PONTEIRO")).asString(),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!guardado.isEmpty() && ponteiro.isValid() && relogio() <= ponteiro.addSecs(120 * 60)) {
        accessToken = guardado;
        m_rest.autenticacaoPortador(accessToken);
        return true;
    }

    bool resultado = true;
    const bool ravex = layout == QLatin1String("X");
    QString corpoLog = QStringLiteral("{}");
    QString erro;
    try {
        m_rest.configurar(configuracao.tempoLimiteMs, configuracao.limiteRespostaBytes);
        m_rest.reset();
        m_rest.autenticacaoPortador(QString());
        const RespostaRest* resposta;
        if (ravex) {
            resposta = &m_rest.executar("POST", recurso->url,
                                        QString::fromLatin1(net::formBody({{QStringLiteral("password"), recurso->senha},
                                                                           {QStringLiteral("username"), recurso->usuario},
                                                                           {QStringLiteral("grant_type"), QStringLiteral("password")}})),
                                        "application/x-www-form-urlencoded");
        } else {
            net::OrderedJson login = net::OrderedJson::object();
            login.add(QStringLiteral("operationCode"), net::OrderedJson::string(recurso->operador));
            login.add(QStringLiteral("userCode"), net::OrderedJson::string(recurso->usuario));
            net::OrderedJson mascarado = login;
            login.add(QStringLiteral("uuid"), net::OrderedJson::string(recurso->senha));
            mascarado.add(QStringLiteral("uuid"), net::OrderedJson::string(kMascara));
            corpoLog = mascarado.toJson();
            resposta = &m_rest.executar("POST", recurso->url, login.toJson());
        }
        const net::OrderedJson* chave =
            resposta->objeto.member(ravex ? QStringLiteral("access_token") : QStringLiteral("token"));
        const QString novo = chave ? chave->text() : QString();
        if (novo.isEmpty() || chave->isObject() || chave->isArray())
            throw platform::Error(QStringLiteral("A resposta do login não traz o token."));
        accessToken = novo;
        executarSql(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET TOKEN = :TOKEN WHERE ID_INTEGRACAO_API = :ID"),
                    {{QStringLiteral("TOKEN"), novo}, {QStringLiteral("ID"), AIdAPI}});
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Atualização Token"), resposta->texto,
                            corpoLog, numeroRomaneio(), resposta->status, AIdAPI);
    } catch (const std::exception& e) {
        erro = platform::messageOf(e);
        resultado = false;
    }
    if (!resultado) {
        const RespostaRest& resposta = m_rest.resposta();
        vStatusCode = resposta.status;
        vRecurso = QStringLiteral("Authenticate");
        vJsonEnvio = corpoLog;
        vIdentificador = QStringLiteral("Validação Token Pendente");
        // A reply's text is the service's reason; its status says which kind of failure it was.
        const bool statusDoServico = resposta.status >= 100 && resposta.status <= 599 && resposta.status / 100 != 2;
        exibirLog(QStringLiteral("Erro ao executar ") +
                      (resposta.texto.isEmpty() ? erro
                                                : (statusDoServico ? QStringLiteral("(HTTP %1) ").arg(resposta.status)
                                                                   : QString()) +
                                                      resposta.texto),
                  edoc::cor::falha());
        vErro = true;
        // A failed login leaves the pointer, so the token stored keeps its own 120 minutes.
        try {
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Atualização Token Falha"),
                                resposta.texto.isEmpty() ? erro : resposta.texto, corpoLog, numeroRomaneio(), 999,
                                AIdAPI, false);
        } catch (const std::exception& e) {
            exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
    }
    m_rest.autenticacaoPortador(accessToken);
    return resultado;
}

} // namespace integracoes
