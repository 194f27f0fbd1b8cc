#pragma once

#include "edoc_core/fabrica_vizinho.h"

#include <QString>

// The reclassification webhook of the billing subsystem (TReclassificacao) as both document
// managers use it when the invoicing of a romaneio is undone: one post of the romaneio's stock
// reclassification, kind "FAT", the reply's status read ("N"). Answers "OK" when the webhook went
// through or nothing had to be sent, and the failure's text otherwise; it raises nothing.
class IReclassificacaoWebhook
{
public:
    virtual ~IReclassificacaoWebhook() = default;

    virtual QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                         const QString& ATipoReclassificacao, const QString& AJsonRetorno) = 0;
};

// Registered by the billing subsystem at the module's start-up.
using FabricaReclassificacaoWebhook = FabricaVizinho<IReclassificacaoWebhook>;

// The managers' step when the invoicing of romaneio `id_reclassificacao` is undone (operation "D"):
// only when an order of the romaneio has items drawn from a product stock account with boxes
// (romaneioPossuiItensComLote) and the register holds the API "CorvantaWebhooks" with the resource
// "Reclassificacao", the webhook is posted with kind "FAT" and "N". An answer other than "OK", or
// any failure (no webhook registered at start-up among them), is raised as "Erro ao comunicar com
// o WebHooks " + CR + its text.
void enviarWebhookReclassificacao(const QString& id_reclassificacao, const QString& operacao);
