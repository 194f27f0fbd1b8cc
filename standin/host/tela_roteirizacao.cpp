/*
 * Prepares the selection that the route operations work on: vehicle and route are returned, while
 * the orders go into key list 1 in the database. Each of the three comes from the options when
 * given there and from a query otherwise. The reads come first, and only the replacement of the
 * key list runs in a transaction.
 */
#include "standin/host/tela_roteirizacao.h"

#include "platform/db/connection.h"

namespace host {
namespace {

// Returns the first column of the first row, or a null QVariant when there is no row, which
// callers turn into 0 or an empty string. The SQL must name its one parameter P.
QVariant primeiro(db::Connection& sessao, const QString& sql, int parametro)
{
    db::Params params;
    params.add(QStringLiteral("P")).setAsInteger(parametro);
    const db::RowSet linhas = sessao.select(sql, params);
    return linhas.rows.empty() ? QVariant() : linhas.rows.front().front();
}

} // namespace

// A company without a parameter row gives an empty text and so counts as not using it.
bool usaRoteirizacao(db::Connection& sessao, int empresa)
{
    return primeiro(
               sessao,
               QStringLiteral("SELECT LAYOUT_INTEGRACAO FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :P"),
               empresa)
               .toString() == QLatin1String("X");
}

SelecaoRoteirizacao prepararTelaRoteirizacao(db::Connection& sessao, const HostOptions& opcoes)
{
    SelecaoRoteirizacao selecao;
    // Without a romaneio in the options the id is 0; if no row matches, the vehicle becomes 0 as
    // well.
    const int romaneio = int(opcoes.tripMonitoringRomaneio.value_or(0));
    selecao.veiculo = opcoes.roteirizacaoVeiculo
                          ? double(*opcoes.roteirizacaoVeiculo)
                          : primeiro(sessao,
                                     QStringLiteral("SELECT CODIGO_VEICULO FROM MERVA_VEN.ROMANEIO "
                                                    "WHERE SEQUENCIAL_ROMANEIO = :P"),
                                     romaneio)
                                .toDouble();
    selecao.rota =
        opcoes.roteirizacaoRota
            ? double(*opcoes.roteirizacaoRota)
            : primeiro(sessao,
                       QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM MERVA_VEN.ROMANEIO "
                                      "WHERE CODIGO_EMPRESA = :P AND ID_INTEGRACAO_RAVEX IS NOT NULL "
                                      "ORDER BY ID_RETORNO_ROTEIRIZADOR DESC FETCH FIRST 1 ROWS ONLY"),
                       opcoes.company)
                  .toDouble();

    QList<qint64> pedidos;
    // Orders from the options are taken as they are, without the checks on romaneio and situation
    // that the query makes.
    if (opcoes.roteirizacaoPedidos) {
        pedidos = *opcoes.roteirizacaoPedidos;
    } else {
        // NVL keeps orders whose SITUACAO is null: NOT IN on a null is not true in SQL and would
        // drop them.
        db::Params empresa;
        empresa.add(QStringLiteral("P")).setAsInteger(opcoes.company);
        for (const auto& linha :
             sessao
                 .select(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM MERVA_VEN.PEDIDO "
                                        "WHERE CODIGO_EMPRESA = :P AND SEQUENCIAL_ROMANEIO IS NULL "
                                        "AND NVL(SITUACAO, ' ') NOT IN ('C', 'R') "
                                        "ORDER BY SEQUENCIAL_PEDIDO"),
                         empresa)
                 .rows)
            pedidos << linha.front().toLongLong();
    }
    // Deletion and inserts form one unit, so the list is replaced completely or not at all.
    sessao.startTransaction();
    try {
        sessao.execute(QStringLiteral("DELETE FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1"), {});
        for (const qint64 pedido : pedidos) {
            db::Params params;
            params.add(QStringLiteral("NUMERO")).setAsFloat(double(pedido));
            sessao.execute(
                QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :NUMERO)"), params);
        }
        sessao.commit();
    } catch (...) {
        // Brings the previous list back, then passes the error on to the caller.
        sessao.rollback();
        throw;
    }
    return selecao;
}

} // namespace host
