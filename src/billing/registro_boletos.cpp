#include "billing/registro_boletos.h"

#include "billing/U_EdocImpressaoBoleto.h"

namespace billing {

void registrarBoletos()
{
    registrarImpressaoBoleto([]() -> std::unique_ptr<IImpressaoBoleto> {
        auto form = std::make_unique<TF_eDocImpressaoBoleto>();
        F_eDocImpressaoBoleto = form.get();
        return form;
    });
}

void retirarBoletos()
{
    registrarImpressaoBoleto({});
}

} // namespace billing
