#pragma once

#include "edoc_kit/edoc_pagina_notas.h"

namespace edoc {

// The purchase-order page of the kit-mode manager: the notes of one cattle purchase order (its
// settlements' entries, returns and complements), ticked for the NF-e buttons.
class PaginaOrdemCompra : public PaginaListaNotas
{
    Q_OBJECT
public:
    PaginaOrdemCompra(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba);

    db::Query* Q_OrdemCompra() const { return lista(); }
    int V_ValidaSigSifApuracaoFechamentoAbate = 0;
    int V_ExistGuiaRecolhimento = 0;

    // gerenciarOrdemCompra before the form shows: warns and answers false without notes.
    bool abrir(int id_ordem_compra) override;
    void aoFechar() override;

    void selecionarNotasOrdemCompra();
    void marcarOrdemCompra(int valor) { marcar(valor); }
    void inverterOrdemCompra() { inverter(); }
    void selecionarTodos() override { marcarOrdemCompra(1); }
    void desmarcarTodos() override { marcarOrdemCompra(0); }
    void inverterSelecao() override { inverterOrdemCompra(); }

protected:
    bool abateFechado() const override { return V_ValidaSigSifApuracaoFechamentoAbate == 1; }
    bool guiaRecolhimento() const override { return V_ExistGuiaRecolhimento == 1; }
};

} // namespace edoc
