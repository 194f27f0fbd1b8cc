#pragma once

#include "edoc_frame/pagina_cte_comum.h"

namespace edoc {

// The CT-e page of both managers: the CT-e handed over one by one (key list 15).
class PaginaCTe : public PaginaCTeComum
{
    Q_OBJECT
public:
    PaginaCTe(IMolduraManager& moldura, IOperacoesCTe& operacoes, QWidget* aba);

    // gerenciarCTe before the form shows: the page's buttons, the closed CT-e of key list 15, the
    // company's parameters, the contingency reasons and the service status.
    bool abrir(int id) override;
    void aoAtivar() override;
};

} // namespace edoc
