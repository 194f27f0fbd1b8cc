#pragma once

#include "edoc_core/nfse/ciclo_nfse.h"
#include "edoc_core/exibir_log.h"

#include <QString>

class ClienteManagerEdoc;

// The XML of one service invoice exported through the fiscal-document server: the server is asked
// (nfse/exportaxml) for the invoice's own issue date and number, in the company's city and under
// its CNPJ, and answers with a link that is downloaded as `caminho`/<number>.xml. The link must
// point at the configured server; any other is refused and nothing is written. A file already
// there is replaced only by a complete download. A failure raises "Problemas ao exportar XML!"
// followed by its reason.
void exportarXmlNFSe(ClienteManagerEdoc& cliente, IExibirLog& log, const CicloNFSe::Empresa& empresa, double id_nota,
                     const QString& caminho);
