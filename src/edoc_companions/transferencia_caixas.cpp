#include "edoc_companions/transferencia_caixas.h"

#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QSet>
#include <algorithm>

namespace transferencia_caixas {

namespace {

// The statements are written once, with "{L}" after every name that lives in the database of the
// side: nothing for this database, the link for the master one.
QString noBanco(QString texto, const QString& link)
{
    return texto.replace(QStringLiteral("{L}"), link == kRemoto ? QStringLiteral("@MASTER") : QString());
}

const QString kSqlCliente = QStringLiteral(
    "SELECT /*PRG#5109*/ C.RAZAO_SOCIAL FROM MERVA_VEN.PEDIDO{L} P "
    "JOIN MERVA_FIN.CLIENTE{L} C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO");

const QString kSqlItens = QStringLiteral(
    "SELECT /*PRG#5109*/ PR.DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.PEDIDO{L} P "
    "JOIN MERVA_VEN.ITEM_PEDIDO{L} I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_VEN.PRODUTO{L} PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND (:CODIGO_PRODUTO = 0 OR PR.CODIGO_PRODUTO = :CODIGO_PRODUTO) "
    "ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");

// An order without items still answers (with no item), so that an empty destination order is
// accepted.
const QString kSqlItensOpcionais = QStringLiteral(
    "SELECT /*PRG#5109*/ PR.DESCRICAO, I.SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.PEDIDO P "
    "LEFT JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "LEFT JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND (:CODIGO_PRODUTO = 0 OR PR.CODIGO_PRODUTO = :CODIGO_PRODUTO) "
    "ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");

const QString kSqlComposto = QStringLiteral(
    "SELECT /*PRG#5109*/ COUNT(*) FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "JOIN MERVA_VEN.PRODUTO{L} PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 "
    "OR MERVA_MAT.COMPOSICAO_VIRTUAL{L}(PR.CODIGO_MATERIAL) = 1)");

const QString kSqlSimilar = QStringLiteral(
    "SELECT /*PRG#5109*/ COUNT(*) FROM MERVA_VEN.GRUPO_PRODUTO{L} G "
    "WHERE G.SEQUENCIAL_PRODUTO IN (SELECT I.SEQUENCIAL_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO) "
    "OR G.PRODUTO_SUBSTITUIDO IN (SELECT I.SEQUENCIAL_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO)");

// One row per box. The SIF code is read in this database whatever the side.
const QString kSqlLista = QStringLiteral(
    "SELECT /*PRG#5109*/ '{T}' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA, "
    "L.SEQUENCIAL_PRODUTO, SUBSTR(LPAD(PL.CODIGO_PRODUTO, 8, '0') || ' - ' || PL.DESCRICAO, 1, 250) PRODUTO, "
    "L.PESO, L.DATA_PRODUCAO, L.QUANTIDADE, I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO, "
    "L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO, "
    "(SELECT MAX(NVL(T.SIF, E.CODIGO_SIF)) FROM MERVA_PCP.LOTE_ENTRADA E "
    "LEFT JOIN MERVA_PCP.ITEM_TABELA_PCP T ON T.ID_ITEM_TABELA_PCP = E.ID_ITEM_TABELA_PCP "
    "WHERE E.NUMERO_CAIXA = L.NUMERO_CAIXA) CODIGO_SIF "
    "FROM MERVA_VEN.ITEM_PEDIDO_LOTE{L} L "
    "JOIN MERVA_VEN.ITEM_PEDIDO{L} I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN MERVA_VEN.PRODUTO{L} PI ON PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "LEFT JOIN MERVA_VEN.PRODUTO{L} PL ON PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "
    "WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    "AND (:CODIGO_PRODUTO = 0 OR PI.CODIGO_PRODUTO = :CODIGO_PRODUTO) "
    "ORDER BY L.ID_ITEM_PEDIDO_LOTE");

// The target order's items that take a box of the product: the same product, a product composed
// of it, or composed of a product composed of it.
const QString kSqlItemDestino = QStringLiteral(
    "SELECT /*PRG#5109*/ I.SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (:ITEM = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :ITEM) "
    "AND I.SEQUENCIAL_PRODUTO = :PRODUTO "
    "UNION SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "JOIN MERVA_VEN.COMPOSICAO{L} C ON C.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (:ITEM = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :ITEM) "
    "AND C.SEQUENCIAL_PRODUTO_FILHO = :PRODUTO "
    "UNION SELECT I.SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.ITEM_PEDIDO{L} I "
    "JOIN MERVA_VEN.COMPOSICAO{L} C ON C.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "JOIN MERVA_VEN.COMPOSICAO{L} N ON N.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (:ITEM = 0 OR I.SEQUENCIAL_ITEM_PEDIDO = :ITEM) "
    "AND N.SEQUENCIAL_PRODUTO_FILHO = :PRODUTO");

// The columns a box keeps when it is copied into the other database, and what the copy gets.
const QString kColunasCaixa = QStringLiteral(
    "ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, DATA_MOVIMENTACAO, PESO_EMBALAGEM, DISTRIBUIDO, ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, "
    "CODIGO_ALMOXARIFADO, SEQUENCIAL_CONTA_CORRENTE, DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO, "
    "ID_ITEM_SAIDA_PRODUTO, CONTA_CORRENTE_CANCELADA, LIBERADO, USUARIO_CRIACAO");
const QString kCopiaCaixa = QStringLiteral(
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE{D} (%1) "
    "SELECT MERVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL{D}, :SEQ_ITEM_PEDIDO_DESTINO, L.ID_LOTE, L.PESO, L.NUMERO_CAIXA, "
    "L.DATA_PRODUCAO, L.SEQUENCIAL_PRODUTO, L.QUANTIDADE, L.DATA_MOVIMENTACAO, L.PESO_EMBALAGEM, L.DISTRIBUIDO, "
    "L.ID_LOTE_VALIDADE, L.ID_ITEM_PRATELEIRA, L.CODIGO_ALMOXARIFADO, NULL, NULL, NULL, NULL, NULL, 1, USER "
    "FROM MERVA_VEN.ITEM_PEDIDO_LOTE{O} L WHERE L.ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE");

QString replicacao(bool ativa, const QString& link)
{
    return noBanco(QStringLiteral("MERVA.PKG_RPL.%1_REPLICATION_MODE{L}; ").arg(ativa ? u"ENABLE" : u"DISABLE"),
                   link);
}

db::Query& preparada(db::Query& q, const QString& sql, double pedido)
{
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("PEDIDO")).setAsFloat(pedido);
    return q;
}

double contagem(const QString& sql, double pedido)
{
    db::Query q;
    preparada(q, sql, pedido).open();
    return q.fields(0).asFloat();
}

void executar(const QString& sql, const QList<QPair<QString, QVariant>>& parametros = {})
{
    db::Query q;
    q.setSqlText(sql);
    for (const auto& [nome, valor] : parametros)
        q.paramByName(nome).setValue(valor);
    q.execSql();
}

// The move statement of one box for the pair of databases, with the replication mode switched
// off again before an error leaves it.
void moverCaixa(const Lado& origem, const Lado& destino, double caixa, double itemDestino)
{
    const QList<QPair<QString, QVariant>> parametros{{QStringLiteral("ID_ITEM_PEDIDO_LOTE"), caixa},
                                                     {QStringLiteral("SEQ_ITEM_PEDIDO_DESTINO"), itemDestino}};
    if (origem.link == destino.link) {
        const QString corpo = noBanco(QStringLiteral(
                                          "UPDATE MERVA_VEN.ITEM_PEDIDO_LOTE{L} SET SEQUENCIAL_ITEM_PEDIDO = "
                                          ":SEQ_ITEM_PEDIDO_DESTINO WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE; "
                                          "MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO{L}"
                                          "(:ID_ITEM_PEDIDO_LOTE); "),
                                      origem.link);
        if (origem.link == kLocal) {
            executar(QStringLiteral("BEGIN ") + corpo + QStringLiteral("END;"), parametros);
            return;
        }
        try {
            executar(QStringLiteral("BEGIN ") + replicacao(true, kRemoto) + corpo + replicacao(false, kRemoto) +
                         QStringLiteral("END;"),
                     parametros);
        } catch (...) {
            executar(QStringLiteral("BEGIN ") + replicacao(false, kRemoto) + QStringLiteral("END;"));
            throw;
        }
        return;
    }
    QString copia = QString(kCopiaCaixa).arg(kColunasCaixa);
    copia.replace(QStringLiteral("{D}"), destino.link == kRemoto ? QStringLiteral("@MASTER") : QString());
    copia.replace(QStringLiteral("{O}"), origem.link == kRemoto ? QStringLiteral("@MASTER") : QString());
    const QString remocao = noBanco(
        QStringLiteral("DELETE FROM MERVA_VEN.ITEM_PEDIDO_LOTE{L} WHERE ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE; "),
        origem.link);
    const QString ambos = replicacao(true, kLocal) + replicacao(true, kRemoto);
    const QString desligaAmbos = replicacao(false, kLocal) + replicacao(false, kRemoto);
    try {
        executar(QStringLiteral("BEGIN ") + ambos + copia + QStringLiteral("; ") + remocao + desligaAmbos +
                     QStringLiteral("END;"),
                 parametros);
    } catch (...) {
        executar(QStringLiteral("BEGIN ") + desligaAmbos + QStringLiteral("END;"));
        throw;
    }
}

// The first column of every row.
QList<double> numeros(db::Query& q)
{
    q.open();
    QList<double> valores;
    for (q.first(); !q.eof(); q.next())
        valores << q.fields(0).asFloat();
    return valores;
}

QList<double> itensDestino(const Lado& destino, double produto)
{
    db::Query q;
    q.setSqlText(noBanco(kSqlItemDestino, destino.link));
    q.paramByName(QStringLiteral("PEDIDO")).setAsFloat(destino.pedido);
    q.paramByName(QStringLiteral("ITEM")).setAsFloat(destino.item);
    q.paramByName(QStringLiteral("PRODUTO")).setAsFloat(produto);
    return numeros(q);
}

// The control rows of a box, newest first.
struct Controle
{
    double id = 0;
    double origem = 0;
    double destino = 0;
    double itemOrigem = 0;
};
QList<Controle> controles(const QString& numeroCaixa)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#5109*/ ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, "
                                "SEQUENCIAL_PEDIDO_DESTINO, SEQUENCIAL_ITEM_PEDIDO_ORIGEM "
                                "FROM MERVA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :NUMERO_CAIXA "
                                "ORDER BY ID_CONTROLE_ETIQUETA DESC"));
    q.paramByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numeroCaixa);
    q.open();
    QList<Controle> linhas;
    for (q.first(); !q.eof(); q.next())
        linhas << Controle{q.fields(0).asFloat(), q.fields(1).asFloat(), q.fields(2).asFloat(), q.fields(3).asFloat()};
    return linhas;
}

// The recorded transfer this move reverses (from `origem` back to `destino`), if any.
const Controle* inverso(const QList<Controle>& linhas, double origem, double destino)
{
    for (const Controle& c : linhas)
        if (c.destino == origem && c.origem == destino && c.id > 0)
            return &c;
    return nullptr;
}

// A move that reverses a recorded transfer, or repeats it, takes the record away instead of
// adding one; true when it did.
bool removerControleEtiqueta(const QString& numeroCaixa, double origem, double destino)
{
    for (const Controle& c : controles(numeroCaixa)) {
        if (c.id > 0 && ((origem == c.destino && destino == c.origem) || (origem == c.origem && destino == c.destino))) {
            executar(QStringLiteral("DELETE FROM MERVA_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :ID"),
                     {{QStringLiteral("ID"), c.id}});
            return true;
        }
    }
    return false;
}

void gravarControle(const Caixa& caixa, double origem, double destino)
{
    if (removerControleEtiqueta(caixa.numeroCaixa, origem, destino))
        return;
    executar(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA, "
                            "SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, "
                            "USUARIO_TRANSFERENCIA, SEQUENCIAL_ITEM_PEDIDO_ORIGEM) "
                            "VALUES (:ID, :NUMERO_CAIXA, :ORIGEM, :DESTINO, :DATA, USER, :ITEM)"),
             {{QStringLiteral("ID"), GeraSequencial(QStringLiteral("MERVA_VEN.SQ_CONTROLE_ETIQUETA"))},
              {QStringLiteral("NUMERO_CAIXA"), caixa.numeroCaixa},
              {QStringLiteral("ORIGEM"), origem},
              {QStringLiteral("DESTINO"), destino},
              {QStringLiteral("DATA"), QDateTime::currentDateTime()},
              {QStringLiteral("ITEM"), caixa.sequencialItemPedido}});
}

// The source order keeps entry-consistency rows per box when its category says so.
bool geraConsistencia(double pedido)
{
    db::Query q;
    preparada(q,
              QStringLiteral("SELECT /*PRG#5109*/ NVL(C.GERA_CONSISTENCIA_ENTRADA, 0) FROM MERVA_VEN.PEDIDO P "
                             "JOIN MERVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = "
                             "P.SEQUENCIAL_CATEGORIA_PEDIDO WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO"),
              pedido)
        .open();
    return !q.isEmpty() && q.fields(0).asInteger() == 1;
}

QList<double> itensDaLista(int chave)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT DISTINCT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = :CHAVE ORDER BY NUMERO"));
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    return numeros(q);
}

void atualizarItens(const Lado& origem, const Lado& destino, bool semAtualizarOrigem)
{
    const QString atualiza = QStringLiteral("MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO{L}(:ITEM); ");
    if (origem.link == kLocal && !semAtualizarOrigem)
        for (const double item : itensDaLista(1))
            executar(QStringLiteral("BEGIN ") + noBanco(atualiza, kLocal) + QStringLiteral("END;"),
                     {{QStringLiteral("ITEM"), item}});
    for (const double item : itensDaLista(2))
        executar(noBanco(QStringLiteral("BEGIN UPDATE MERVA_VEN.ITEM_PEDIDO{L} SET EXPEDIDO = 1 "
                                        "WHERE SEQUENCIAL_ITEM_PEDIDO = :ITEM; ") +
                             atualiza + QStringLiteral("END;"),
                         destino.link),
                 {{QStringLiteral("ITEM"), item}});
}

} // namespace

QString nomeClientePedido(double pedido, const QString& link, bool naoFaturado, bool naoCancelado)
{
    QString sql = noBanco(kSqlCliente, link);
    if (naoCancelado)
        sql += QStringLiteral(" AND P.SITUACAO NOT IN ('F', 'C')");
    else if (naoFaturado)
        sql += QStringLiteral(" AND P.SITUACAO <> 'F'");
    db::Query q;
    preparada(q, sql, pedido).open();
    return q.isEmpty() ? QString() : q.fields(0).asString();
}

QList<ItemPedido> itensPedido(double pedido, double codigoProduto, const QString& link, bool itensOpcionais)
{
    db::Query q;
    preparada(q, itensOpcionais && link == kLocal ? kSqlItensOpcionais : noBanco(kSqlItens, link), pedido);
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsFloat(codigoProduto);
    q.open();
    QList<ItemPedido> itens;
    for (q.first(); !q.eof(); q.next())
        itens << ItemPedido{q.fields(0).asString(), q.fields(1).asFloat()};
    return itens;
}

bool possuiComposicao(double pedido, const QString& link)
{
    return contagem(noBanco(kSqlComposto, link), pedido) > 0;
}

bool possuiSimilar(double pedido, const QString& link)
{
    return contagem(noBanco(kSqlSimilar, link), pedido) > 0;
}

QString textoListaCaixas(const QString& link)
{
    return noBanco(kSqlLista, link).replace(QStringLiteral("{T}"), link);
}

bool pedidoPossuiCaixas(double pedido)
{
    return contagem(QStringLiteral("SELECT /*PRG#5109*/ COUNT(*) FROM MERVA_VEN.ITEM_PEDIDO_LOTE L "
                                   "JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
                                   "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO"),
                    pedido) > 0;
}

bool pedidoFaturado(double pedido)
{
    return contagem(QStringLiteral("SELECT /*PRG#5109*/ COUNT(*) FROM MERVA_VEN.PEDIDO "
                                   "WHERE SEQUENCIAL_PEDIDO = :PEDIDO AND SITUACAO = 'F'"),
                    pedido) > 0;
}

Resultado transferir(const Lado& origem, const Lado& destino, const QList<Caixa>& caixas, bool semAtualizarOrigem)
{
    db::Database* base = db::Database::find(db::kSharedDatabaseName);
    if (!base)
        throw platform::Error(QStringLiteral("A conexão com o banco de dados não está disponível."));
    db::Transaction transacao(*base, db::Transaction::Nesting::Adopt);
    Resultado resultado;
    QStringList faltantes;
    try {
        const bool consistencia = geraConsistencia(origem.pedido);
        QList<const Caixa*> movidas;
        for (const Caixa& caixa : caixas) {
            const QList<double> itens = itensDestino(destino, caixa.produtoExpedido);
            if (itens.isEmpty()) {
                if (faltantes.isEmpty() || faltantes.last() != caixa.produto)
                    faltantes << caixa.produto;
                continue;
            }
            // Back along a recorded transfer, the box returns to the item it left.
            double item = itens.first();
            const QList<Controle> registros = controles(caixa.numeroCaixa);
            if (const Controle* volta = inverso(registros, origem.pedido, destino.pedido);
                volta && itens.contains(volta->itemOrigem))
                item = volta->itemOrigem;
            moverCaixa(origem, destino, caixa.idItemPedidoLote, item);
            InsereClausulaIn(1, caixa.sequencialItemPedido);
            InsereClausulaIn(2, item);
            if (consistencia)
                executar(QStringLiteral("DELETE FROM MERVA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = "
                                        ":NUMERO_CAIXA AND SEQUENCIAL_PEDIDO = :PEDIDO"),
                         {{QStringLiteral("NUMERO_CAIXA"), caixa.numeroCaixa},
                          {QStringLiteral("PEDIDO"), origem.pedido}});
            movidas << &caixa;
        }
        if (!movidas.isEmpty())
            atualizarItens(origem, destino, semAtualizarOrigem);
        for (const Caixa* caixa : movidas)
            gravarControle(*caixa, origem.pedido, destino.pedido);
        resultado.movidas = int(movidas.size());
        transacao.commit();
    } catch (const std::exception& e) {
        throw platform::Error(platform::messageOf(e));
    }
    if (!faltantes.isEmpty())
        resultado.faltantes = QStringLiteral("Os seguintes produtos não estão cadastrados no pedido destino e não "
                                             "puderam ser transferidos.\r") +
                              faltantes.join(QLatin1Char('\r'));
    return resultado;
}

} // namespace transferencia_caixas
