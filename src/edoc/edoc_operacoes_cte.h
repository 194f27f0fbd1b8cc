#pragma once

#include "edoc_frame/pagina_cte_comum.h"

namespace kit {
class IKitCTe;
} // namespace kit

namespace edoc {

// The kit-mode manager's CT-e work on its CT-e and trip pages: through the kit's CT-e component.
class OperacoesCTeKit : public IOperacoesCTe
{
public:
    explicit OperacoesCTeKit(kit::IKitCTe& spdCTe) : m_spdCTe(spdCTe) {}

    // The company's parameters and contingency reasons again, the CT-e service's status and mode,
    // and the environment the kit works in.
    void prepararPainel(PaginaCTeComum& pagina) override;
    void carregarModos(PaginaCTeComum& pagina) override;
    void prepararModoEmissao(PaginaCTeComum& pagina) override;
    void enviar(PaginaCTeComum& pagina, db::Query& selecao) override;
    void resolver(PaginaCTeComum& pagina, db::Query& selecao) override;
    void cancelar(PaginaCTeComum& pagina, db::Query& selecao) override;

private:
    kit::IKitCTe& m_spdCTe;
};

} // namespace edoc
