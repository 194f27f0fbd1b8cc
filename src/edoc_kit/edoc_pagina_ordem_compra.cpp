/*
 * Opens the notes of one purchase order and works out two flags, which the base page's operations
 * read through abateFechado and guiaRecolhimento. abrir sets them, aoFechar clears them, and
 * ticking and sending are left to the base page.
 */
#include "edoc_kit/edoc_pagina_ordem_compra.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/rotinas_documentos.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

PaginaOrdemCompra::PaginaOrdemCompra(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba)
    : PaginaListaNotas(moldura, TipoPagina::OrdemCompra, spdNFe, aba, "Q_OrdemCompra", "cxGridDBTVOrdemCompra",
                       sql_nfe::ordemCompra())
{
}

bool PaginaOrdemCompra::abrir(int id_ordem_compra)
{
    IMolduraManager& m = moldura();
    m.exibirBotao(BotaoManager::ExportaRomaneio, false);
    m.exibirBotao(BotaoManager::Comprovante, false);
    lista()->close();
    lista()->paramByName(QStringLiteral("id_ordem_compra_gado")).setAsInteger(id_ordem_compra);
    lista()->open();
    // Cleared before the empty check, so an order without notes does not leave with the flags of
    // the one opened before it.
    V_ValidaSigSifApuracaoFechamentoAbate = 0;
    V_ExistGuiaRecolhimento = 0;
    m.exibirBotao(BotaoManager::Selecao, true);
    if (lista()->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        return false;
    }
    prepararNFe();
    V_ValidaSigSifApuracaoFechamentoAbate = verificarApuracaoSigSifFechada(id_ordem_compra) ? 1 : 0;
    // The guide check takes the company from the first note, so it can only run once the list is
    // known to have a row.
    lista()->first();
    V_ExistGuiaRecolhimento =
        verificarGuiaRecolhimento(id_ordem_compra, lista()->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat())
            ? 1
            : 0;
    return true;
}

void PaginaOrdemCompra::aoFechar()
{
    V_ValidaSigSifApuracaoFechamentoAbate = 0;
    V_ExistGuiaRecolhimento = 0;
}

void PaginaOrdemCompra::selecionarNotasOrdemCompra()
{
    selecao()->selecionar(idsMarcados());
}

} // namespace edoc
