#pragma once

#include "edoc_core/webhook_reclassificacao.h"

#include <QObject>
#include <QString>

namespace db {
class Query;
}

namespace billing {

// The stock reclassification of a document, posted to the webhooks API registered as
// "CorvantaWebhooks" under its resource "Reclassificacao" through a TConexao. The document kinds:
// "OP" a reclassification production order, "NF" an entry note that receives products as others,
// "FAT" the orders of a romaneio (items drawn from the stock account of another product), "EP" a
// production order of a product with a composition.
class TReclassificacao : public QObject, public IReclassificacaoWebhook
{
public:
    explicit TReclassificacao(QObject* owner = nullptr);
    ~TReclassificacao() override;

    // The head of the document (codigo_empresa, data, documento; one row per document, by date and
    // document) and its items (origin and destination product and warehouse, quantity and weight,
    // summed per origin and destination product, only where they differ), both on the shared
    // connection, with :id_reclassificacao and :tipo.
    db::Query* const TReclassificacaoDocumento;
    db::Query* const TItemReclassificacao;

    // "OK" when the webhook answered "OK" or nothing had to be sent (the resource is not
    // configured, the document has no head); otherwise the failure's text. Raises nothing.
    QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                 const QString& ATipoReclassificacao, const QString& AJsonRetorno) override;
};

} // namespace billing
