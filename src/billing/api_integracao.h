#pragma once

#include "platform/core/error.h"
#include "platform/net/ordered_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QObject;

namespace db {
class Query;
}
namespace frame {
class ConexaoPropria;
}
namespace net {
class HttpClient;
}

// What the integration-API connection (webhooks) and the checkout connection share: the meaning
// of the operation letters, the error object, the HTTP exchange and the log row of a call in the
// integration register (MERVA_MAT.INTEGRACAO_LOG).
namespace billing {

// The operation word of request bodies: I "insert", D "delete", any other letter "update".
QString RetornaOperacao(const QString& AOperacao);
// The log identifier's operation of a letter: I 0 "INCLUSÃO", U 1 "ALTERAÇÃO", G 2 "CONSULTA",
// D 3 "EXCLUSÃO", any other 4 "PATCH" (integracoes::palavraOperacaoLog).
int operacaoLogDaLetra(const QString& AMetodoLog);
// The HTTP verb of an operation letter: I POST, U PUT, D DELETE; with `todasAsLetras` also G GET
// and any other letter PATCH, without it those send nothing (empty).
QByteArray verboDaOperacao(const QString& AOperacao, bool todasAsLetras);
// The API's URL without trailing "/", as the paths are joined to it.
QString urlSemBarraFinal(const QString& url);
// {"documento": ADocumento, "operacao": the word of AOperacao, "id_integracao": the id as a number
// (0 when it is none)}.
net::OrderedJson RetornaHeadJson(const QString& ADocumento, const QString& AOperacao, const QString& Aid_integracao);
// {"errorCode": "<status>", "status": "Erro", "message": mensagem}: the answer of a failed call,
// its code the HTTP status the service answered; without a reply (refused, dropped, cut, too large,
// timed out, or no call at all) the object has no "errorCode".
QString objetoErro(const QString& mensagem, int status = 0);
// The cause of a reply with a failing status in the user's words: "(HTTP <status>) " and the
// reply's body (its first 2,000 characters), or that the service gave no reason.
QString causaDaResposta(int status, const QString& corpo);
// Whether a reply's body can be read as the JSON the APIs answer (an empty body can: it holds
// nothing to misread).
bool respostaLegivel(const QString& corpo);

// The status a call is logged with when it failed on the module's side without a status to tell
// it by (dropped, cut, too large, timed out, an unreadable reply): "Integração Pendente (Falha)".
inline constexpr int kStatusFalhaVista = 999;

// The settings of the registered JSON APIs: [IntegracaoApi] of "mdfe.ini" beside the host.
struct ConfiguracaoApiIntegracao
{
    // Time-out of every call (TempoLimiteMs, or MDFE_INTEGRACAO_API_TEMPO_LIMITE_MS): no byte for
    // that long fails the call as a transport failure.
    int tempoLimiteMs = 30000;
    qint64 limiteRespostaBytes = 4 * 1024 * 1024;

    static ConfiguracaoApiIntegracao ler();
};

// A request that got no reply: refused, dropped, timed out, not trusted. The text says why.
class FalhaTransporte : public platform::Error
{
public:
    FalhaTransporte(const QString& mensagem, bool recusada) : platform::Error(mensagem), m_recusada(recusada) {}
    // Nothing listened on the port (the server is not online).
    bool recusada() const { return m_recusada; }

private:
    bool m_recusada;
};

struct RespostaApi
{
    int status = 0;
    QString corpo; // read as UTF-8 unless the reply names its charset
};

// The HTTP side of one API connection. Every status arrives as a reply; the authorisation
// header travels only with its request and is never part of a message.
class ClienteApi
{
public:
    explicit ClienteApi(QObject* dono);

    // Address: an absolute URL. Sends the body with "application/json; charset=UTF-8" on any verb.
    RespostaApi executar(const QByteArray& verbo, const QString& endereco, const QByteArray& corpo,
                         const QByteArray& autorizacao, const QList<QPair<QByteArray, QByteArray>>& cabecalhos = {});

    static QByteArray basica(const QString& usuario, const QString& senha);
    static QByteArray portador(const QString& token);

private:
    net::HttpClient* m_http;
};

// One call as the integration log records it.
struct ChamadaRegistrada
{
    QVariant idRecurso;    // MERVA_MAT.INTEGRACAO_RECURSO.ID_INTEGRACAO_RECURSO
    int operacaoLog = 0;   // operacaoLogDaLetra
    QString chave;         // the integrated record
    int status = 0;        // HTTP status; kStatusFalhaVista or 10061 for failures without one
    QString envio;         // request body, whole
    QString retorno;       // reply (first 2000 characters kept)
    QString mensagem;      // message (first 2000 characters kept)
    QDateTime quando;      // the client's clock
};

// Writes the log row of a call on the own connection: its id drawn now from
// merva_mat.sq_integracao_log on the shared connection ("Sequence ... não existe!" when it cannot),
// the row, and the resource's pointer and last message. With `resolverPendentes` the earlier
// pending rows of the same resource, identifier and key are marked resolved by the new row, and
// the pointer moves only when there were none. Row, resolutions and pointer are one transaction,
// which waits for the shared connection's when that holds the lock (frame::ConexaoPropria).
void gravarChamada(frame::ConexaoPropria& conexao, const ChamadaRegistrada& chamada, bool resolverPendentes);

// "dd/mm/yyyy hh:nn:ss", as the register keeps its times.
QString textoDataHoraRegistro(const QDateTime& quando);

// Runs a statement on the database component `alias`, binding the named values.
void executarSql(const QString& alias, const QString& sql, const QList<QPair<QString, QVariant>>& valores);
// Opens `consulta` with the named values bound.
void abrirConsulta(db::Query& consulta, const QList<QPair<QString, QVariant>>& valores);

} // namespace billing
