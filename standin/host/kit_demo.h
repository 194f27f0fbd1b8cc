#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace host {

// Prepares the fiscal-document kit for the demo under the data folder (the database file's
// folder): the kit's INI files beside the host executable point at "<data>/kit"; a company whose
// parameters name a certificate password but no certificate file gets a self-signed test
// certificate there, made once (and again when it has expired), and its path in the parameters.
// No private key is ever shipped: the certificate is made on the machine that runs the demo.
void prepararKitDemonstracao(const QString& caminhoBanco, db::Connection& conexao);

} // namespace host
