/*
 * Runs single card-checkout and webhook operations from the command line's point of view: the
 * outcome goes to stdout and a failure is raised as an exception. For a checkout, the order is
 * read again after the operation, so the printed state is the one the operation left behind.
 */
#include "standin/host/tela_pedido_cartao.h"

#include "billing/Cielo_API_Checkout.h"
#include "edoc_core/webhook_reclassificacao.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QTextStream>

namespace host {

void executaCheckoutPedido(const QString& operacao, qint64 pedido)
{
    billing::TCieloCheckout checkout;
    QString resultado;
    QString retorno;
    // A false return means the name matched no operation. A failure of the operation itself
    // arrives in resultado and is raised at the end.
    if (!checkout.executarPorNome(operacao, QString::number(pedido), resultado, retorno))
        throw platform::Error(QStringLiteral("Operação de checkout desconhecida: %1").arg(operacao));
    QTextStream saida(stdout);
    saida << operacao << QLatin1Char(' ') << pedido << QStringLiteral(": ") << resultado << '\n';
    if (!retorno.isEmpty())
        saida << QStringLiteral("Retorno da API: ") << retorno << '\n';

    db::Query situacao;
    situacao.setSqlText(QStringLiteral("SELECT SITUACAO, CARTAO_SITUACAO, ID_LINK, URL_LINK, ORDER_NUMBER_LINK "
                                       "FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"));
    situacao.paramByName(QStringLiteral("PEDIDO")).setAsFloat(double(pedido));
    situacao.open();
    // The text values are filled in by a single arg call, which does not search inserted text for
    // markers. A link containing %2F therefore stays intact. An order that is not found prints no
    // state line.
    if (!situacao.isEmpty())
        saida << QStringLiteral("Pedido %1: situação %2, situação do cartão %3, link %4 %5, order number %6\n")
                     .arg(pedido)
                     .arg(situacao.fieldByName(QStringLiteral("SITUACAO")).asString(),
                          situacao.fieldByName(QStringLiteral("CARTAO_SITUACAO")).asString(),
                          situacao.fieldByName(QStringLiteral("ID_LINK")).asString(),
                          situacao.fieldByName(QStringLiteral("URL_LINK")).asString(),
                          situacao.fieldByName(QStringLiteral("ORDER_NUMBER_LINK")).asString());
    // Written out before the check below, so the reply and the order's state are seen for a failed
    // operation too.
    saida.flush();
    if (resultado != QLatin1String("OK"))
        throw platform::Error(resultado);
}

void postaReclassificacaoRomaneio(qint64 romaneio)
{
    // A failure raises here, so the OK line is printed only after the call has returned.
    enviarWebhookReclassificacao(QString::number(romaneio), QStringLiteral("D"));
    QTextStream(stdout) << QStringLiteral("Reclassificação do romaneio %1: OK\n").arg(romaneio) << Qt::flush;
}

} // namespace host
