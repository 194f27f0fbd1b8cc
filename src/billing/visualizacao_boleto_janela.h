#pragma once

// The slip preview of the screens: what the slip engine shows goes to this window.

#include "slip_engine/impressao/visualizacao_boleto.h"

namespace billing {

// The report's preview window at 500 x 500, the whole page in view, with the button that saves the
// slip as PDF; modal, through ui::showModal.
class VisualizacaoBoletoJanela : public slip::VisualizacaoBoleto
{
public:
    void visualizar(const report::Document& documento) override;
};

// Makes the window the engine's preview, or removes it (before the code that shows it goes away).
void instalarVisualizacaoBoleto();
void removerVisualizacaoBoleto();

} // namespace billing
