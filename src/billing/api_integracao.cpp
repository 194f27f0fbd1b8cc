/*
 * Supplies the pieces that API connections share: reading operation letters, building request
 * heads and error objects, making the HTTP exchange and writing the log row. ClienteApi turns an
 * HTTP failure into FalhaTransporte and hands back any reply with its status, leaving the
 * judgement to the caller. The caller then fills a ChamadaRegistrada, and gravarChamada stores it,
 * settles earlier pending rows and updates the resource in one block on the own connection. The
 * SQL helpers bind by name, so the names in the value lists must match those in the statements.
 */
#include "billing/api_integracao.h"

#include "frame/U_MERVA.h"
#include "frame/conexao_propria.h"
#include "frame/host_settings.h"
#include "integrations/situacao_integracao.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/net/http_client.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QUrl>
#include <cmath>

namespace billing {
namespace {

// Applies to the logged reply and message only; the request body is stored whole.
constexpr qsizetype kLimiteTexto = 2000;

// Only the first character counts, so "insert" and "i" both give I. An empty text gives the null
// character, which falls into the default branch of the switches below. Blanks are not trimmed, so
// " I" is not read as I.
QChar letra(const QString& operacao)
{
    return operacao.isEmpty() ? QChar() : operacao.at(0).toUpper();
}

} // namespace

QString RetornaOperacao(const QString& AOperacao)
{
    const QChar l = letra(AOperacao);
    if (l == QLatin1Char('I'))
        return QStringLiteral("insert");
    if (l == QLatin1Char('D'))
        return QStringLiteral("delete");
    // Also the result for G and for an empty text, so the word alone does not show that the letter
    // was U.
    return QStringLiteral("update");
}

// The number is turned into the identifier word by gravarChamada, and pending rows are matched on
// that word. Remapping a letter would stop new calls from settling rows logged earlier for it.
int operacaoLogDaLetra(const QString& AMetodoLog)
{
    switch (letra(AMetodoLog).unicode()) {
    case 'I': return 0;
    case 'U': return 1;
    case 'G': return 2;
    case 'D': return 3;
    default: return 4;
    }
}

// An empty result means that nothing is to be sent, and the caller has to test for it before
// calling executar.
QByteArray verboDaOperacao(const QString& AOperacao, bool todasAsLetras)
{
    switch (letra(AOperacao).unicode()) {
    case 'I': return "POST";
    case 'U': return "PUT";
    case 'D': return "DELETE";
    case 'G': return todasAsLetras ? "GET" : QByteArray();
    default: return todasAsLetras ? "PATCH" : QByteArray();
    }
}

QString urlSemBarraFinal(const QString& url)
{
    QString semBarra = url.trimmed();
    // A loop, because several slashes may trail: "api//" becomes "api". Text made only of slashes
    // ends empty, which RequestJson treats as having no URL.
    while (semBarra.endsWith(QLatin1Char('/')))
        semBarra.chop(1);
    return semBarra;
}

net::OrderedJson RetornaHeadJson(const QString& ADocumento, const QString& AOperacao, const QString& Aid_integracao)
{
    bool ok = false;
    double id = QLocale::c().toDouble(Aid_integracao.trimmed(), &ok);
    // The C locale also reads "inf" and "nan" as numbers, and JSON has no form for either, so they
    // become 0 like text that is no number.
    if (!ok || !std::isfinite(id))
        id = 0;
    // Whole ids are written without exponent or decimals: "0042" gives 42, while "12.5" stays
    // 12.5. The size test comes before the cast to qint64 and keeps it in range; from 1e15 on the
    // general format takes over and writes 1e+15.
    const QString numero = id == std::floor(id) && std::abs(id) < 1e15 ? QString::number(qint64(id))
                                                                       : QString::number(id, 'g', 15);
    net::OrderedJson cabeca = net::OrderedJson::object();
    cabeca.add(QStringLiteral("documento"), net::OrderedJson::string(ADocumento));
    cabeca.add(QStringLiteral("operacao"), net::OrderedJson::string(RetornaOperacao(AOperacao)));
    cabeca.add(QStringLiteral("id_integracao"), net::OrderedJson::number(numero));
    return cabeca;
}

QString objetoErro(const QString& mensagem, int status)
{
    // A failure without a reply has no code: none is made up.
    const QString codigo = status >= 100 && status <= 599
                               ? QStringLiteral("\"errorCode\": \"%1\", ").arg(status)
                               : QString();
    // The message is already a quoted and escaped JSON string, hence no quotes around %2. Both
    // values go into one arg call, so a "%1" inside the message is not taken for a placeholder, as
    // it could be with chained calls.
    return QStringLiteral("{%1\"status\": \"Erro\", \"message\": %2}")
        .arg(codigo, net::OrderedJson::string(mensagem).toJson());
}

// RequestJson uses this only for a blank body, where it yields for instance "(HTTP 502) " and the
// note that no reason was given.
QString causaDaResposta(int status, const QString& corpo)
{
    const QString texto = corpo.trimmed();
    return QStringLiteral("(HTTP %1) ").arg(status) +
           (texto.isEmpty() ? QStringLiteral("o serviço não informou o motivo.") : texto.left(2000));
}

bool respostaLegivel(const QString& corpo)
{
    return corpo.trimmed().isEmpty() || net::OrderedJson::parse(corpo).has_value();
}

ConfiguracaoApiIntegracao ConfiguracaoApiIntegracao::ler()
{
    ConfiguracaoApiIntegracao c;
    QString texto = QString::fromUtf8(qgetenv("MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS"));
    // The ini file is read only when the environment variable is unset or empty. A variable
    // holding "0" or "30s" still keeps the file out, and the default of 30000 ms then stands.
    if (texto.isEmpty()) {
        const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
        texto = ini.value(QStringLiteral("IntegracaoApi/TempoLimiteMs")).toString();
    }
    bool ok = false;
    const int tempo = texto.trimmed().toInt(&ok);
    if (ok && tempo > 0)
        c.tempoLimiteMs = tempo;
    return c;
}

// Settings are read once per client, so a changed time limit takes effect with the next client
// created.
ClienteApi::ClienteApi(QObject* dono) : m_http(new net::HttpClient(dono))
{
    const ConfiguracaoApiIntegracao configuracao = ConfiguracaoApiIntegracao::ler();
    // Error statuses must arrive as ordinary replies, since RequestJson reads both their code and
    // their body.
    m_http->setErrorOnStatus(false);
    m_http->setTimeoutMs(configuracao.tempoLimiteMs);
    m_http->setMaxReplyBytes(configuracao.limiteRespostaBytes);
}

// User "a" with password "b" gives "Basic YTpi". Even two empty texts give a non-empty value, so
// executar still sends the header.
QByteArray ClienteApi::basica(const QString& usuario, const QString& senha)
{
    return "Basic " + (usuario + QLatin1Char(':') + senha).toUtf8().toBase64();
}

QByteArray ClienteApi::portador(const QString& token)
{
    return "Bearer " + token.toUtf8();
}

RespostaApi ClienteApi::executar(const QByteArray& verbo, const QString& endereco, const QByteArray& corpo,
                                 const QByteArray& autorizacao, const QList<QPair<QByteArray, QByteArray>>& cabecalhos)
{
    // The HTTP client is reused between requests, so headers left by an earlier one are dropped
    // before new ones are set.
    m_http->clearHeaders();
    for (const auto& [nome, valor] : cabecalhos)
        m_http->setHeader(nome, valor);
    if (!autorizacao.isEmpty())
        m_http->setHeader("Authorization", autorizacao);
    net::HttpReply resposta;
    try {
        resposta = m_http->send(verbo, QUrl(endereco), corpo, "application/json; charset=UTF-8");
    } catch (const net::HttpError& e) {
        // Repeated here because the throw skips the clearing below, and the credentials must not
        // stay in the client.
        m_http->clearHeaders();
        // The refused flag is carried along because RequestJson chooses the logged code by it.
        throw FalhaTransporte(e.message(), e.refused());
    }
    m_http->clearHeaders();
    return {resposta.status, resposta.text()};
}

QString textoDataHoraRegistro(const QDateTime& quando)
{
    // Case matters in Qt formats: MM is the month, mm the minutes, and HH the hour on the 24-hour
    // clock.
    return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

void executarSql(const QString& alias, const QString& sql, const QList<QPair<QString, QVariant>>& valores)
{
    db::Query comando(nullptr, alias);
    comando.setSqlText(sql);
    for (const auto& [nome, valor] : valores)
        comando.paramByName(nome).setValue(valor);
    comando.execSql();
}

void abrirConsulta(db::Query& consulta, const QList<QPair<QString, QVariant>>& valores)
{
    // Closing first lets one query object be opened again with new values, as TReclassificacao
    // does on each call. The SQL text must be set beforehand.
    consulta.close();
    for (const auto& [nome, valor] : valores)
        consulta.paramByName(nome).setValue(valor);
    consulta.open();
}

void gravarChamada(frame::ConexaoPropria& conexao, const ChamadaRegistrada& chamada, bool resolverPendentes)
{
    // Drawn before the block because the row, the settling of older rows and the log description
    // all use the same id.
    const qint64 id = GeraSequencial(QStringLiteral("merva_mat.sq_integracao_log"));
    const integracoes::SituacaoIntegracao situacao = integracoes::situacaoIntegracao(chamada.status);
    const QString agora = textoDataHoraRegistro(chamada.quando);
    const QString identificador = integracoes::palavraOperacaoLog(chamada.operacaoLog);
    const ChamadaRegistrada c = chamada;
    // The block captures by value and so holds its own copy of the call. Its statements use the
    // alias of the database it is given, which keeps them together on that connection.
    conexao.gravar(QStringLiteral("log de integração %1").arg(id), [=](db::Database& banco) {
        const QString alias = banco.databaseName();
        // The count, the update and the insert share this list, and each uses all four names. A
        // name added here must appear in all three statements.
        const QList<QPair<QString, QVariant>> mesmaChamada = {{QStringLiteral("RECURSO"), c.idRecurso},
                                                             {QStringLiteral("IDENTIFICADOR"), identificador},
                                                             {QStringLiteral("CHAVE"), c.chave},
                                                             {QStringLiteral("ID"), id}};
        // Equality is never true for null in SQL, so calls without a key need the extra test to
        // find each other. The id limit leaves out the new row and later ones.
        const QString pendentes = QStringLiteral(
            "FROM MERVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = :RECURSO AND IDENTIFICADOR = :IDENTIFICADOR "
            "AND (CHAVE = :CHAVE OR (CHAVE IS NULL AND :CHAVE IS NULL)) AND RESOLVE_INTEGRACAO = 1 "
            "AND ID_INTEGRACAO_LOG < :ID");
        bool haviaPendentes = false;
        if (resolverPendentes) {
            db::Query contagem(nullptr, alias);
            contagem.setSqlText(QStringLiteral("SELECT COUNT(*) QUANTIDADE ") + pendentes);
            abrirConsulta(contagem, mesmaChamada);
            // Counted before the update, which sets the flag to 0 and would leave nothing to find.
            // If rows 7 and 9 are pending and the new id is 12, both get 12 as resolver and stop
            // being pending.
            haviaPendentes = contagem.fields(0).asInteger() > 0;
            if (haviaPendentes)
                executarSql(alias,
                            QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :ID, "
                                           "RESOLVE_INTEGRACAO = 0 WHERE ID_INTEGRACAO_LOG IN (SELECT ID_INTEGRACAO_LOG ") +
                                pendentes + QLatin1Char(')'),
                            mesmaChamada);
        }
        // The new row's own pending flag comes from its status. A failed retry can thus settle the
        // older rows and stay pending in their place.
        executarSql(alias,
                    QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                                   "TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, "
                                   "MENSAGEM_RETORNO, RESOLVE_INTEGRACAO) VALUES (:ID, :RECURSO, :AGORA, "
                                   ":IDENTIFICADOR, :CHAVE, :SITUACAO, :ENVIO, :RETORNO, :MENSAGEM, :PENDENTE)"),
                    mesmaChamada + QList<QPair<QString, QVariant>>{
                                       {QStringLiteral("AGORA"), agora},
                                       {QStringLiteral("SITUACAO"), situacao.texto},
                                       {QStringLiteral("ENVIO"), c.envio},
                                       {QStringLiteral("RETORNO"), c.retorno.left(kLimiteTexto)},
                                       {QStringLiteral("MENSAGEM"), c.mensagem.left(kLimiteTexto)},
                                       {QStringLiteral("PENDENTE"), situacao.pendente}});
        // When older rows were pending, the pointer and last message stay as they were. Without
        // resolverPendentes nothing is counted, so they are updated on each call.
        if (!haviaPendentes)
            executarSql(alias,
                        QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :AGORA, "
                                       "ULTIMA_MENSAGEM = :MENSAGEM WHERE ID_INTEGRACAO_RECURSO = :RECURSO"),
                        {{QStringLiteral("AGORA"), agora},
                         {QStringLiteral("MENSAGEM"), situacao.mensagemRecurso},
                         {QStringLiteral("RECURSO"), c.idRecurso}});
    });
}

} // namespace billing
