#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QLocale>
#include <cmath>

namespace erp::routines {
namespace {

QVariant pedido(db::RoutineContext& context, const QVariant& argumento)
{
    const QVariant sequencial = toNumber(argumento, context.session().nls);
    if (sequencial.isNull())
        throw db::OracleError(QStringLiteral("ORA-20001: Pedido não informado."));
    return sequencial;
}

// The amount the card is pre-authorised for: the items' values (the order's value when it has no
// items) raised by the order's pre-authorisation percentage, in cents. Null for an unknown order.
QVariant valorPreAutorizacao(db::RoutineContext& context, QVariantList& args)
{
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT P.VALOR, P.PERCENTUAL_PRE_AUTORIZACAO, "
                       "(SELECT SUM(COALESCE(I.VALOR_TOTAL, I.QUANTIDADE * I.VALOR_UNITARIO)) "
                       "   FROM MERVA_VEN__ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) "
                       "FROM MERVA_VEN__PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = ?1"),
        {pedido(context, args.value(0))});
    if (linhas.isEmpty())
        return {};
    const QVariantList& p = linhas.front();
    const double base = p.value(2).isNull() ? p.value(0).toDouble() : p.value(2).toDouble();
    const double valor = base * (1.0 + p.value(1).toDouble() / 100.0);
    return std::round(valor * 100.0) / 100.0;
}

// The order takes the pre-authorisation percentage of its company's sales parameters (0 without).
// An unknown order changes nothing.
QVariant atualizaPercentual(db::RoutineContext& context, QVariantList& args)
{
    context.exec(QStringLiteral("UPDATE MERVA_VEN__PEDIDO SET PERCENTUAL_PRE_AUTORIZACAO = "
                                "COALESCE((SELECT PA.PERCENTUAL_PRE_AUTORIZACAO FROM MERVA_VEN__PARAMETROS PA "
                                "          WHERE PA.CODIGO_EMPRESA = MERVA_VEN__PEDIDO.CODIGO_EMPRESA), 0) "
                                "WHERE SEQUENCIAL_PEDIDO = ?1"),
                 {pedido(context, args.value(0))});
    return {};
}

// Queues the e-mail that hands the customer the order's payment link: to the customer's finance
// addresses (else its entity's e-mail), from the financial process's sender. An order without a
// link or a customer without an address queues nothing.
QVariant notificacaoLinkPagamento(db::RoutineContext& context, QVariantList& args)
{
    const QVariant sequencial = pedido(context, args.value(0));
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT P.NUMERO_PEDIDO, P.CODIGO_EMPRESA, P.URL_LINK, E.ID_ENTIDADE, E.NOME, E.EMAIL, "
                       "EM.RAZAO_SOCIAL, EM.EMAIL_FINANCEIRO "
                       "FROM MERVA_VEN__PEDIDO P "
                       "LEFT JOIN MERVA_VEN__ENTIDADE E ON E.CODIGO_ENTIDADE = P.CODIGO_CLIENTE "
                       "LEFT JOIN MERVA_FIS__EMPRESA EM ON EM.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "WHERE P.SEQUENCIAL_PEDIDO = ?1"),
        {sequencial});
    if (linhas.isEmpty())
        throw db::OracleError(QStringLiteral("ORA-20001: Pedido %1 não encontrado.").arg(sequencial.toString()));
    const QVariantList& p = linhas.front();
    const QString link = p.value(2).toString().trimmed();
    QStringList enderecos;
    for (const QVariantList& e : context.queryRows(
             QStringLiteral("SELECT EMAIL FROM MERVA_VEN__ENTIDADE_EMAIL WHERE ID_ENTIDADE = ?1 AND TIPO_MAIL = 'FI' "
                            "ORDER BY ID_ENTIDADE_EMAIL"),
             {p.value(3)}))
        if (!e.value(0).toString().trimmed().isEmpty())
            enderecos << e.value(0).toString().trimmed();
    if (enderecos.isEmpty() && !p.value(5).toString().trimmed().isEmpty())
        enderecos << p.value(5).toString().trimmed();
    if (link.isEmpty() || enderecos.isEmpty())
        return {};

    QString remetente = context.queryValue(QStringLiteral("SELECT REMETENTE_DEFAULT FROM MERVA__PROCESSO_NOTIFICACAO "
                                                          "WHERE ID_PROCESSO_NOTIFICACAO = 1"))
                            .toString();
    if (remetente.trimmed().isEmpty())
        remetente = p.value(7).toString();
    const QString numero = p.value(0).isNull() ? sequencial.toString() : p.value(0).toString();
    const QVariant valor = valorPreAutorizacao(context, args);
    const QString mensagem =
        QStringLiteral("Prezado cliente %1,\n\nO pagamento com cartão do pedido %2, no valor de R$ %3, pode ser feito "
                       "pelo link abaixo:\n%4\n\n%5")
            .arg(p.value(4).toString(), numero,
                 QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', 2), link,
                 p.value(6).toString());
    const QVariant id = context.queryValue(QStringLiteral("SELECT NEXTVAL('MERVA.SQ_NOTIFICACAO')"));
    context.exec(QStringLiteral("INSERT INTO MERVA__NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, "
                                "DATA_CRIACAO, USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, "
                                "ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
                                "VALUES (?1, 1, ?2, ?3, 'E', ?4, ?5, ?6, ?7, 0, 'MERVA_VEN.PEDIDO', ?8, ?9)"),
                 {id, db::ServerClock::now().toString(QString::fromLatin1(db::kDateTimeStorageFormat)),
                  context.session().user, remetente, enderecos.join(QLatin1Char(';')),
                  QStringLiteral("Link de pagamento do pedido %1").arg(numero), mensagem, sequencial.toString(),
                  p.value(1)});
    return {};
}

} // namespace

void registerPkgPedido(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO"), 1, valorPreAutorizacao);
    registry.addProcedure(QStringLiteral("MERVA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO"), 1, atualizaPercentual);
    registry.addProcedure(QStringLiteral("MERVA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO"), 1,
                          notificacaoLinkPagamento);
}

} // namespace erp::routines
