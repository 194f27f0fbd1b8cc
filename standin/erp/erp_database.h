#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The embedded stand-in of the ERP database: its schema, its demo data and the emulated
// package routines. The SQL files are built into the library.
namespace erp {

// Registers the emulated ERP routines and the per-connection set-up (key-list table) with the
// routine registry. Idempotent. Call it before the first connection is opened.
void registerRoutines();

// The built-in schema files, in the order they run (one file per ERP schema).
QStringList schemaFiles();
// The built-in demo data files, in the order they run.
QStringList demoFiles();
// The demo data of the master database that the link MASTER reaches.
QStringList masterDemoFiles();
// The master database file that createDatabaseFile builds beside the database at `path`.
QString masterDatabasePath(const QString& path);

// Runs every schema file on the connection.
void createSchema(db::Connection& connection);
// Adds the demo company, its parameters and the demo user, in one transaction.
void loadDemoData(db::Connection& connection);
// Creates a new database file at `path` holding the schema and the demo data, and beside it the
// master database (masterDatabasePath) that its link MASTER reaches. Refuses a path that already
// exists; leaves nothing behind when it fails.
void createDatabaseFile(const QString& path);

} // namespace erp
