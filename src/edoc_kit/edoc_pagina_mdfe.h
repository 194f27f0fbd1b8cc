#pragma once

#include "edoc_frame/pagina_mdfe_base.h"

namespace kit {
class IKitMDFe;
} // namespace kit

namespace edoc {

// The MDF-e page of the kit-mode manager: the shared MDF-e page (list, ticks, selection, checks,
// observation) whose operations go through the kit's MDF-e component.
class PaginaMDFe : public PaginaMDFeBase
{
    Q_OBJECT
public:
    PaginaMDFe(IMolduraManager& moldura, kit::IKitMDFe& spdMDFe, QWidget* aba);
    ~PaginaMDFe() override;

    // gerenciarMDFe before the form shows: the page's buttons, the manifests of key list 16 that
    // are released for issue, the company's parameters, the mode list and the service status.
    bool abrir(int id) override;
    // The tab became the one on display again.
    void aoAtivar() override;

    // "Envia": the send guard and the state check, then the send of the selection.
    void enviar() override;
    // The other common buttons on this page: each runs over the working selection and ticks it
    // again at its end (edoc_pagina_mdfe_operacoes.cpp).
    void resolver() override;
    void cancelar() override;
    void encerrar() override;
    void reenviarEmail() override;
    void exportarXml() override;
    void imprimir() override;
    void preview() override;
    // Not offered for manifests (edoc_fachada_notas.cpp).
    void inutilizar() override;

protected:
    // After a send: the e-mail of the authorised manifests of the selection (its work joins the
    // page with the MDF-e e-mail).
    virtual void enviarEmailAposAutorizacao();

private:
    void prepararModoEmissao();

    kit::IKitMDFe& m_spdMDFe;
};

} // namespace edoc
