#pragma once

#include "platform/db/database.h"
#include "platform/db/params.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/checkout/checkout.h"
#include "standin/services/checkout/webhooks.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// The demo database in a file of the test's own (the card checkout and the webhooks write on a
// connection of their own, which needs a file), its shared connection "Data_Base" as the host
// leaves it, and the checkout and webhooks stand-ins on free loopback ports, the register's APIs
// 11 (CorvantaWebhooks) and 12 (Checkout Cielo) pointing at them. Order 7001 is paid by card;
// romaneio 701 has a reclassified item. Calls time out after 1.5 s.
class CheckoutFixture : public ::testing::Test
{
protected:
    CheckoutFixture();
    ~CheckoutFixture() override;

    QVariant valor(const QString& sql, const db::Params& params = {});
    QList<QVariantList> linhas(const QString& sql, const db::Params& params = {});
    void exec(const QString& sql, const db::Params& params = {});
    int contagem(const QString& tabelaECondicao)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabelaECondicao).toInt();
    }

    // One operation of the checkout client on an order; its reply in `retorno` when given.
    QString checkout(const QString& operacao, const QString& pedido = QStringLiteral("7001"),
                     QString* retorno = nullptr);
    // Order 7001 with its link, paid by the customer and consulted: the stand-in's order number.
    QString pedidoAutorizado();
    // "METHOD target" of each request the service received, the control token calls left out.
    static QStringList requisicoes(const standin::ServidorHttpGravado& servidor, bool comToken = false);
    // The integration log: "<resource>|<identifier>|<key>|<situation>|<pending>", in order.
    QStringList log();

    QTemporaryDir pasta;
    QString arquivo;
    std::unique_ptr<erp::SqlConnection> m_sql;
    db::Database m_base{db::kSharedDatabaseName};
    standin::WebhooksStandin webhooks;
    standin::CheckoutStandin checkoutApi;

private:
    QByteArray m_tempoLimiteAnterior;
};
