#pragma once

#include <QString>
#include <functional>

namespace db {
class Query;
} // namespace db

// The status writers' database blocks on the component `conexao`: `vincular` binds the block's
// values; a failure is raised again as a plain error whose message is `prefixo` followed by the
// database's.
void executarBloco(const QString& conexao, const QString& bloco, const std::function<void(db::Query&)>& vincular,
                   const QString& prefixo);
// The same with the database's replication mode on around `atualizacao` and a commit; the mode goes
// off again before a failure is raised.
void executarBlocoReplicando(const QString& conexao, const QString& atualizacao,
                             const std::function<void(db::Query&)>& vincular, const QString& prefixo);
