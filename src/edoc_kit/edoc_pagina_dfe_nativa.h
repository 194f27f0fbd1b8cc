#pragma once

#include "edoc_frame/pagina_dfe.h"

namespace edoc {

// The received-document page of the kit-mode manager: "Exporta XML" saves the document's XML as
// the distribution service delivered it; "Imprime" and "Preview" ask the fiscal-document server for
// its DANFE or DACTE (acaoDocumentoRecebido).
class PaginaDFeNativa : public PaginaDFe
{
    Q_OBJECT
public:
    using PaginaDFe::PaginaDFe;

    void exportarXml() override;
    void imprimir() override;
    void preview() override;

    // The action `vTipo` ("Exportar", "Imprimir" or "Visualizar") on the page's document; a
    // failure is logged in red.
    void acaoDocumentoRecebido(const QString& vTipo);
};

} // namespace edoc
