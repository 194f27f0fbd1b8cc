#pragma once

#include "edoc_core/nfe/documentos_nfe.h"

namespace db {
class Query;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

namespace edoc {

class IMolduraManager;
class PaginaEdoc;

// "Imprime" of a note page: the notes through the kit (`kit`) or the server (`nfse`), then the
// conference copy of the cancelled ones with the stripe. A failure stays in the log.
void imprimirPaginaNotas(PaginaEdoc& pagina, kit::IKitNFe* kit, db::Query& selecao, const ServidorNFSe* nfse);

// "Preview" of a note page: the valid notes in one PDF, the others as a conference copy; a
// cancelled note without the stripe has none.
void previewPaginaNotas(PaginaEdoc& pagina, kit::IKitNFe* kit, db::Query& selecao, const ServidorNFSe* nfse);

// The server's work for the NFS-e page's invoices, in the company's city.
ServidorNFSe servidorNFSe(IMolduraManager& m);

} // namespace edoc
