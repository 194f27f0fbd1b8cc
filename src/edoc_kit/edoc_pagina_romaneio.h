#pragma once

#include "edoc_kit/edoc_pagina_notas.h"

namespace edoc {

// The romaneio page of the kit-mode manager: the invoices of the load lists the host wrote into key
// list 14, ticked for the NF-e buttons; the carriers' e-mail after a send or a re-send; the grid's
// export. Key list 14 is emptied when the page's showing ends, whatever happened.
class PaginaRomaneio : public PaginaListaNotas
{
    Q_OBJECT
public:
    PaginaRomaneio(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba);

    db::Query* Q_Romaneio() const { return lista(); }
    // The load list last under the cursor; the ticked re-delivery rows of the selection.
    int v_sequencial_romaneio_selecionado = 0;
    // Another load list under the cursor: its trip CT-e and manifests shown.
    void Q_RomaneioAfterScroll(db::DataSet& romaneio);
    int V_QtdeReentradaSelecionado = 0;

    // gerenciarRomaneio before the form shows: false (nothing shown, no message) without notes.
    bool abrir(int id) override;
    void aoFechar() override;

    db::Query* selecionar() override;
    // The ticked rows into key list 1, counting the re-deliveries.
    void selecionarNotasRomaneio();
    void marcarRomaneio(int valor);
    void inverterRomaneio();
    void selecionarTodos() override { marcarRomaneio(1); }
    void desmarcarTodos() override { marcarRomaneio(0); }
    void inverterSelecao() override { inverterRomaneio(); }

    void EnviarEmailTransportadora() override;

    // "Desfazer Faturamento": the ticked notes' invoicing undone.
    QPushButton* btnDesfazer;
    void btnDesfazerClick();
};

} // namespace edoc
