#include "integrations/situacao_integracao.h"

namespace integracoes {

QString palavraOperacaoLog(int operacao)
{
    switch (operacao) {
    case 0: return QStringLiteral("INCLUSÃO");
    case 1: return QStringLiteral("ALTERAÇÃO");
    case 2: return QStringLiteral("CONSULTA");
    case 3: return QStringLiteral("EXCLUSÃO");
    case 4: return QStringLiteral("PATCH");
    default: return {};
    }
}

SituacaoIntegracao situacaoIntegracao(int status)
{
    const QString comPendencias = QStringLiteral("Integração com pendências");
    if (status >= 200 && status <= 299)
        return {QStringLiteral("Integração Concluida"), 0, QStringLiteral("Integração OK")};
    if (status >= 300 && status <= 414)
        return {QStringLiteral("Integração Pendente (Cliente)"), 1, comPendencias};
    if (status >= 500 && status <= 511)
        return {QStringLiteral("Integração Pendente (Servidor)"), 1, comPendencias};
    if (status == 999)
        return {QStringLiteral("Integração Pendente (Falha)"), 1, comPendencias};
    if (status == kStatusConexaoRecusada)
        return {QStringLiteral("Conexão Recusada (Servidor não está online)"), 1,
                QStringLiteral("Não Houve Integração")};
    return {QStringLiteral("ERRO DESCONHECIDO"), 1, comPendencias};
}

} // namespace integracoes
