/*
 * Posts one webhook for a romaneio and turns each std::exception on the way into a platform::Error
 * with one common prefix. A romaneio that fails either of the two opening checks ends the call
 * with neither a post nor an error.
 */
#include "edoc_core/webhook_reclassificacao.h"

#include "edoc_core/monitoramento_viagem.h"
#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/error.h"

void enviarWebhookReclassificacao(const QString& id_reclassificacao, const QString& operacao)
{
    try {
        if (!romaneioPossuiItensComLote(ConverteDecimal(id_reclassificacao, 0)) ||
            !VerificaRecursoIntegracao(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao")))
            return;
        const std::unique_ptr<IReclassificacaoWebhook> webhook = FabricaReclassificacaoWebhook::criar();
        if (!webhook)
            throw platform::Error(QStringLiteral("O envio de webhooks não está disponível neste módulo."));
        const QString resposta =
            webhook->Post_Reclassificacao(id_reclassificacao, operacao, QStringLiteral("FAT"), QStringLiteral("N"));
        // Thrown inside the try, so the catch below puts the common prefix before the reply's
        // text.
        if (resposta != QLatin1String("OK"))
            throw platform::Error(resposta);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Erro ao comunicar com o WebHooks \r") + platform::messageOf(e));
    }
}
