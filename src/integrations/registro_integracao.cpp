// The integration log writer of the trip-monitoring form and the sequences it draws.

#include "integrations/monitoramento_viagens.h"
#include "integrations/situacao_integracao.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

constexpr qsizetype kLimiteTexto = 2000;

} // namespace

double MonitoramentoViagens::Sequence(const QString& ANome_Sequence)
{
    return double(GeraSequencial(ANome_Sequence));
}

void MonitoramentoViagens::gravarLogIntegracao(const QString& recurso, OperacaoLog operacao, const QString& identificador,
                                               const QString& retorno, const QString& envio, const QString& chave,
                                               int status, double idApi, bool moverPonteiro)
{
    const QString palavra = palavraOperacaoLog(int(operacao));
    const QString identificacao = identificador.isEmpty() ? palavra : identificador + QLatin1Char(' ') + palavra;
    const SituacaoIntegracao situacao = situacaoIntegracao(status);

    Q_ParametrosIntegracao->close();
    Q_ParametrosIntegracao->paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsFloat(idApi);
    Q_ParametrosIntegracao->paramByName(QStringLiteral("NOME_RECURSO")).setAsString(recurso);
    Q_ParametrosIntegracao->open();
    if (Q_ParametrosIntegracao->isEmpty())
        return;
    const QVariant idRecurso = Q_ParametrosIntegracao->fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).value();
    const QString mensagem = layoutIntegracao() == QLatin1String("T") ? vMsgRetorno : retorno.left(kLimiteTexto);
    const double id = Sequence(QStringLiteral("merva_mat.sq_integracao_log"));
    const QString agora = agoraTexto();

    // The row and the pointer it moves stand or fall together.
    emTransacao([&] {
        executarSql(QStringLiteral(
                        "INSERT INTO MERVA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
                        "IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO) "
                        "VALUES (:ID, :ID_RECURSO, :AGORA, :IDENTIFICADOR, :CHAVE, :SITUACAO, :ENVIO, :RETORNO, "
                        ":MENSAGEM, :PENDENTE)"),
                    {{QStringLiteral("ID"), id},
                     {QStringLiteral("ID_RECURSO"), idRecurso},
                     {QStringLiteral("AGORA"), agora},
                     {QStringLiteral("IDENTIFICADOR"), identificacao},
                     {QStringLiteral("CHAVE"), chave},
                     {QStringLiteral("SITUACAO"), situacao.texto},
                     {QStringLiteral("ENVIO"), envio},
                     {QStringLiteral("RETORNO"), retorno.left(kLimiteTexto)},
                     {QStringLiteral("MENSAGEM"), mensagem},
                     {QStringLiteral("PENDENTE"), situacao.pendente}});
        // The route import keeps a pointer of its own.
        if (moverPonteiro && recurso != QLatin1String("obterRotas"))
            executarSql(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :AGORA "
                                       "WHERE ID_INTEGRACAO_RECURSO = :ID_RECURSO"),
                        {{QStringLiteral("AGORA"), agora}, {QStringLiteral("ID_RECURSO"), idRecurso}});
    });
}

} // namespace integracoes
