#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace host {

// Prepares the fiscal-document kit for the demo under the data folder (the database file's
// folder): the user's own kit INI files (frame::userConfigFolder) point at "<data>/kit" and at the
// tax authority's stand-in of scripts/run on its demo port, trusting its certificate
// "<data>/kit/sefaz.pem"; the demo's own root authority "<data>/kit/raiz-teste.pem" (which the
// stand-in trusts, as the real authority trusts the ICP-Brasil root) is made there once; a company
// whose parameters name a certificate password but no certificate file gets a test certificate
// issued under that root, made once (and again when it has expired or is not the root's), and its
// path in the parameters. No private key is ever shipped: they are made on the machine that runs
// the demo.
void prepararKitDemonstracao(const QString& caminhoBanco, db::Connection& conexao);

} // namespace host
