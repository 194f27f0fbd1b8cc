#pragma once

#include "edoc_frame/pagina_edoc.h"

namespace ui {
class DBGrid;
class DataSource;
} // namespace ui

namespace edoc {

// The received-document page: a note imported from a supplier's electronic document, opened by the
// entry-note screen; only its printing and its XML are offered.
class PaginaDFe : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaDFe(IMolduraManager& moldura, QWidget* aba);

    db::Query* Q_NotasDestinadas;
    // The note in a one-row grid, so the clerk sees which document the buttons act on.
    ui::DBGrid* cxGridDBTVDFe;

    // True, with the page's buttons set, when the note was imported; false (no message) otherwise.
    bool abrir(int id_nota_fiscal) override;
    TNFe resultadoNFe() const override;
    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
};

} // namespace edoc
