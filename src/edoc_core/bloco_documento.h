#pragma once

#include <QString>
#include <functional>

namespace db {
class Query;
} // namespace db

// The writers of a document's status run one block each on the database component `conexao`;
// `vincular` binds its values. A failure becomes an error whose message is `prefixo` followed by
// the database's.
void executarBloco(const QString& conexao, const QString& bloco, const std::function<void(db::Query&)>& vincular,
                   const QString& prefixo);
// The same with the database's replication mode on around `atualizacao` (statements ending in
// ";"), committed; the mode goes off again before a failure is raised.
void executarBlocoReplicando(const QString& conexao, const QString& atualizacao,
                             const std::function<void(db::Query&)>& vincular, const QString& prefixo);
