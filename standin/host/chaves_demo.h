#pragma once

namespace db {
class Connection;
}

namespace host {

// The demo's documents still in typing (NF-e and CT-e) are dated when the database is made (their
// rows say so, relative to SYSDATE), but their access keys, written once in the demo's files, hold
// the year and month they were written in. The authority refuses a key whose month is not the
// issue's: each such key gets the month of its document's issue, on the emitter state's clock, and
// its check digit again. Run once, on a new database.
void ajustarChavesDemonstracao(db::Connection& conexao);

} // namespace host
