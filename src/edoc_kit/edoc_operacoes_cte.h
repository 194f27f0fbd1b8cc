#pragma once

#include "edoc_frame/pagina_cte_comum.h"

class IAverbacaoSeguro;

namespace kit {
class IKitCTe;
} // namespace kit

namespace edoc {

// The kit-mode manager's CT-e work on its CT-e and trip pages: through the kit's CT-e component.
class OperacoesCTeKit : public IOperacoesCTe
{
public:
    // `seguro`: the logistics subsystem's cargo-insurance endorsement; without it nothing is
    // endorsed.
    OperacoesCTeKit(kit::IKitCTe& spdCTe, IAverbacaoSeguro* seguro) : m_spdCTe(spdCTe), m_seguro(seguro) {}

    // The company's parameters and contingency reasons again, the CT-e service's status and mode,
    // and the environment the kit works in.
    void prepararPainel(PaginaCTeComum& pagina) override;
    void carregarModos(PaginaCTeComum& pagina) override;
    void prepararModoEmissao(PaginaCTeComum& pagina) override;
    void enviar(PaginaCTeComum& pagina, db::Query& selecao) override;
    void resolver(PaginaCTeComum& pagina, db::Query& selecao) override;
    // Cancels at the authority and in the ERP; once the user confirmed the cancellation, the
    // ticked CT-e go to the insurer (the cancelled ones have their endorsement cancelled), also
    // when the run failed half-way.
    void cancelar(PaginaCTeComum& pagina, db::Query& selecao) override;
    // The files of the ticked CT-e (edoc_fachada_cte.cpp): their e-mail to the taker, their XML
    // into a folder, their DACTE on the printer or in one PDF (with the conference copies of those
    // not valid yet); the number disabling, which the authority no longer offers for CT-e.
    bool exportarXml(PaginaCTeComum& pagina, db::Query& selecao) override;
    bool reenviarEmail(PaginaCTeComum& pagina) override;
    bool imprimir(PaginaCTeComum& pagina) override;
    bool preview(PaginaCTeComum& pagina) override;
    bool inutilizar(PaginaCTeComum& pagina) override;

    // "Averbar Seguro" of the CT-e and trip pages: the ticked CT-e endorsed (a cancelled one has its
    // endorsement cancelled) by hand; a failure ends the run quietly, its lines in the log.
    void btnAverbarSeguroClick(PaginaCTeComum& pagina);

private:
    // After a send: the authorised CT-e of the selection mailed to their takers, silently; the
    // send stands whatever happens to the mail.
    void enviarEmailAposAutorizacao(PaginaCTeComum& pagina, db::Query& selecao);

    // The ticked CT-e and the cancellations still pending at the insurer; the selection is ticked
    // again afterwards.
    void averbarSeguroCTe(PaginaCTeComum& pagina);

    kit::IKitCTe& m_spdCTe;
    IAverbacaoSeguro* m_seguro;
};

} // namespace edoc
