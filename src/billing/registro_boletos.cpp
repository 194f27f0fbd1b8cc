#include "billing/registro_boletos.h"

#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/visualizacao_boleto_janela.h"

namespace billing {

void registrarBoletos()
{
    instalarVisualizacaoBoleto();
    registrarImpressaoBoleto([]() -> std::unique_ptr<IImpressaoBoleto> {
        auto form = std::make_unique<TF_eDocImpressaoBoleto>();
        F_eDocImpressaoBoleto = form.get();
        return form;
    });
}

void retirarBoletos()
{
    registrarImpressaoBoleto({});
    removerVisualizacaoBoleto();
}

} // namespace billing
