#pragma once

#include <QString>

// The words the integration log (MERVA_MAT.INTEGRACAO_LOG) and its resources use, shared by every
// writer of the register: the trip-monitoring form and the integration-API and checkout
// connections of billing.
namespace integracoes {

// The operation word of a log row's identifier: 0 "INCLUSÃO", 1 "ALTERAÇÃO", 2 "CONSULTA",
// 3 "EXCLUSÃO", 4 "PATCH"; empty for any other number.
QString palavraOperacaoLog(int operacao);

struct SituacaoIntegracao
{
    QString texto;           // SITUACAO of the log row
    int pendente = 1;        // RESOLVE_INTEGRACAO: 1 when the call is to be resolved later
    QString mensagemRecurso; // ULTIMA_MENSAGEM of the resource (where a writer keeps it)
};

// By the call's status: 200 to 299 concluded, 300 to 414 pending at the client, 500 to 511 pending
// at the server, 999 pending after a failure the module saw, 10061 the connection refused (the
// server is not online), anything else unknown.
SituacaoIntegracao situacaoIntegracao(int status);

// The status a refused connection is logged with.
inline constexpr int kStatusConexaoRecusada = 10061;
// The status a call is logged with when it failed without a status of the service's (dropped,
// cut, too large, timed out, TLS, an unreadable reply): "Integração Pendente (Falha)".
inline constexpr int kStatusFalhaSemResposta = 999;

} // namespace integracoes
