#pragma once

namespace db {
class Database;
}

namespace frame {

// What every connection of the module runs once it has connected: enables the role MERVA_USER
// with its password (a setting; skipped when none is set), sets the session's NLS and makes the
// parameter "DEFAULT COMPANY" (1 when absent or not a number) the session's company.
void prepararSessao(db::Database& database);

} // namespace frame
