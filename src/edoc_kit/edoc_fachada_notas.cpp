// The kit-mode note pages' (NF-e, purchase order, romaneio) printing, preview and number
// disabling through the kit, and the number disabling of the MDF-e page; the shared printing is in
// edoc_frame/fachada_notas.

#include "edoc_kit/edoc_pagina_mdfe.h"
#include "edoc_kit/edoc_pagina_nfe.h"
#include "edoc_frame/fachada_notas.h"
#include "edoc_kit/edoc_pagina_notas.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QWidget>

namespace edoc {


// --- NF-e page ----------------------------------------------------------------------------------

void PaginaNFe::imprimir()
{
    imprimirPaginaNotas(*this, &m_spdNFe, *selecionarNFe(), nullptr);
}

void PaginaNFe::preview()
{
    previewPaginaNotas(*this, &m_spdNFe, *selecionarNFe(), nullptr);
}

void PaginaNFe::inutilizar()
{
    moldura().abrirInutilizacao(0);
}

// --- purchase-order and romaneio pages ----------------------------------------------------------

void PaginaListaNotas::imprimir()
{
    imprimirPaginaNotas(*this, &m_spdNFe, *selecionar(), nullptr);
}

void PaginaListaNotas::preview()
{
    previewPaginaNotas(*this, &m_spdNFe, *selecionar(), nullptr);
}

void PaginaListaNotas::inutilizar()
{
    moldura().abrirInutilizacao(0);
}

// --- MDF-e page ---------------------------------------------------------------------------------

void PaginaMDFe::inutilizar()
{
    ui::warning(QStringLiteral("Falta Desenvolver!"));
}

} // namespace edoc
