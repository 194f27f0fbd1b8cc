#pragma once

#include <QStringList>

namespace db {
class DataSet;
} // namespace db

// Appends the current row of a tag query as TX2 lines "KEY=value": every field but the last (the
// row's key), null fields skipped, each value made one trimmed line. Writes nothing for a query of
// fewer than two fields; does not move the query.
void incluirCamposTX2(QStringList& linhas, const db::DataSet& query);
