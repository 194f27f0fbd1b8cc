#pragma once

#include "edoc_frame/pagina_edoc.h"

namespace edoc {

// The received-document page: a note imported from a supplier's electronic document, opened by the
// entry-note screen; only its printing and its XML are offered.
class PaginaDFe : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaDFe(IMolduraManager& moldura, QWidget* aba);

    db::Query* Q_NotasDestinadas;

    // True, with the page's buttons set, when the note was imported; false (no message) otherwise.
    bool abrir(int id_nota_fiscal) override;
    TNFe resultadoNFe() const override;
    db::DataSet* queryPrincipal() const override;
};

} // namespace edoc
