#pragma once

#include "edoc_core/mdfe/ciclo_mdfe_servidor.h"
#include "edoc_frame/pagina_mdfe_base.h"

class IPainelFalhaComunicacao;

namespace edoc {

// The MDF-e page of the server-mode manager: the shared MDF-e page whose send, resolve, service
// status and issue mode go through the fiscal-document server (CicloMDFeServidor). The page keeps
// the login it opened with: the emitter's CNPJ of the first listed manifest.
class PaginaMDFeServidor : public PaginaMDFeBase
{
    Q_OBJECT
public:
    PaginaMDFeServidor(IMolduraManager& moldura, IPainelFalhaComunicacao& painelFalha, QWidget* aba);
    ~PaginaMDFeServidor() override;

    // gerenciarMDFe before the form shows: the page's buttons, the manifests of key list 16 that
    // are released for issue, the company's parameters and the server's login for the emitter (a
    // missing setting is shown and the page still opens).
    bool abrir(int id) override;
    void aoAtivar() override;

    // "Envia": the romaneio guard and the state check, the service status, then the lot.
    void enviar() override;
    void resolver() override;
    // "Cancela": the check, the question, the cancellation dialog, then each manifest's event.
    void cancelar() override;
    // "Encerra": the question, the service status, then each manifest's closing event.
    void encerrar() override;
    // "Preview", "Exporta XML" and "Reenvia Email" through the server.
    void preview() override;
    // "Imprime": each printable manifest on the printer chosen for the server (edoc_servidor_impressao.cpp).
    void imprimir() override;
    void exportarXml() override;
    void reenviarEmail() override;

    // "Atualiza" on this page: the MDF-e service status into the manager's panel (only while the
    // button is free); an expired certificate shows the failure panel instead.
    void atualizarStatusMDFe();
    // The issue-mode switch at the server ("NORMAL" or "CONTINGENCIA").
    void alterarModoMDFe(const QString& modo);

    CicloMDFeServidor ciclo();

private:
    bool verificarEnvio(db::Query& selecao);

    IPainelFalhaComunicacao& m_painelFalha;
};

} // namespace edoc
