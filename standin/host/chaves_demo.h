#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace host {

// The demo's documents of its own companies (NF-e, CT-e, MDF-e) are dated when the database is made
// (their rows say so, relative to SYSDATE), but their access keys, written once in the demo's
// files, hold the year and month they were written in. The authority refuses a key whose month is
// not the issue's: each such key gets the month of its document's issue, on the emitter state's
// clock, and its check digit again, in every column of the database that repeats it (the
// documents a manifest or a CT-e carries, referenced notes). Run once, on a new database, before
// anything is sent.
void ajustarChavesDemonstracao(const QString& caminhoBanco, db::Connection& conexao);

} // namespace host
