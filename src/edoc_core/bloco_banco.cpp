/*
 * Runs a block of SQL on the connection `conexao`, with the caller's `vincular` filling in the
 * values after the text is set and before it executes. Both functions turn a std::exception from
 * any of those steps into a platform::Error.
 */
#include "edoc_core/bloco_banco.h"

#include "platform/core/error.h"
#include "platform/db/query.h"

#include <exception>

void executarBloco(const QString& conexao, const QString& bloco, const std::function<void(db::Query&)>& vincular,
                   const QString& prefixo)
{
    try {
        db::Query query(nullptr, conexao);
        query.setSqlText(bloco);
        vincular(query);
        query.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(prefixo + platform::messageOf(e));
    }
}

void executarBlocoReplicando(const QString& conexao, const QString& atualizacao,
                             const std::function<void(db::Query&)>& vincular, const QString& prefixo)
{
    try {
        db::Query query(nullptr, conexao);
        // `atualizacao` goes in as it is, so its last statement must bring its own ";" or COMMIT
        // would run into it.
        query.setSqlText(QStringLiteral("BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE; ") + atualizacao +
                         QStringLiteral(" COMMIT; MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        vincular(query);
        query.execSql();
    } catch (const std::exception& e) {
        // A failure inside `atualizacao` jumps past the DISABLE call at the block's end, hence the
        // separate block below.
        const QString mensagem = prefixo + platform::messageOf(e);
        try {
            db::Query desliga(nullptr, conexao);
            desliga.setSqlText(QStringLiteral("BEGIN MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
            desliga.execSql();
        } catch (const std::exception&) {
            // The first failure is the one to report.
        }
        throw platform::Error(mensagem);
    }
}
