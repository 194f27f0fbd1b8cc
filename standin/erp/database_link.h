#pragma once

#include <QString>

struct sqlite3;

namespace db {
class RoutineRegistry;
}

// Database links of the ERP database ("name@MASTER"): another embedded database file attached to
// each connection under the link's name. The links of a database file are the rows of its table
// STANDIN_DB_LINK (NOME, ARQUIVO: a path, relative to the database file's folder); every
// connection attaches them when it opens, as every Oracle session sees the links of its database.
namespace erp {

// Attaches `file` to the connection under `link` (upper case). A missing file is not created:
// it raises, naming the link.
void attachDatabaseLink(sqlite3* handle, const QString& link, const QString& file);

// The connection set-up that attaches the links of STANDIN_DB_LINK (called by registerRoutines).
void registerDatabaseLinks(db::RoutineRegistry& registry);

} // namespace erp
