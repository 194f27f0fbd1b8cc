#include "billing/visualizacao_boleto_janela.h"

#include "platform/report/document.h"
#include "platform/report/preview.h"
#include "platform/ui/modal_runner.h"

namespace billing {

void VisualizacaoBoletoJanela::visualizar(const report::Document& documento)
{
    report::PreviewWindow janela(documento);
    janela.setWindowTitle(documento.title);
    janela.resize(500, 500);
    janela.view()->setZoomMode(report::PageView::ZoomMode::WholePage);
    janela.setPdfSaveEnabled(true);
    ui::showModal(janela);
}

namespace {

VisualizacaoBoletoJanela& janelaDoModulo()
{
    static VisualizacaoBoletoJanela janela;
    return janela;
}

} // namespace

void instalarVisualizacaoBoleto()
{
    slip::definirVisualizacaoBoleto(&janelaDoModulo());
}

void removerVisualizacaoBoleto()
{
    if (slip::visualizacaoBoleto() == &janelaDoModulo())
        slip::definirVisualizacaoBoleto(nullptr);
}

} // namespace billing
