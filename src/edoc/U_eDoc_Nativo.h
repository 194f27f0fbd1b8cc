#pragma once

#include "edoc_core/contingencia_epec.h"
#include "edoc_frame/moldura_edoc.h"
#include "platform/kit/componentes.h"

#include <QPointer>
#include <memory>

namespace db {
class DataSet;
} // namespace db

namespace edoc {
class PaginaMDFe;
} // namespace edoc

// The kit-mode document manager: the shared frame (edoc::MolduraEdoc) over the three components of
// the fiscal-document kit, which the factory configures. Through them it refreshes the service
// status, switches the issue mode and sets up each page's mode list and certificate warning; its
// pages get the component of their kind.
//
// A few routines the pages will share still live here (the slip titles, the retained ICMS-ST
// control, the fuel orders); docs/edoc.md says which page takes each.
class TF_eDoc_Nativo : public edoc::MolduraEdoc, public IGerenciadorEPEC
{
    Q_OBJECT
public:
    explicit TF_eDoc_Nativo(edoc::ServicosVizinhos servicos = {}, QWidget* parent = nullptr);
    ~TF_eDoc_Nativo() override;

    // The kit components, configured by the factory.
    kit::IKitNFe* spdNFe;
    kit::IKitCTe* spdCTe;
    kit::IKitMDFe* spdMDFe;

    int FIntervaloConsultaSefaz = 5000; // ms between receipt queries of an NF-e batch
    int FNumeroTentativas = 2;          // receipt queries of an NF-e batch
    int intervaloConsultaSefaz() const override { return FIntervaloConsultaSefaz; }
    int numeroTentativasSefaz() const override { return FNumeroTentativas; }
    // The complete send of notes issued in EPEC (ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE; from
    // the query's current row), offered to the host.
    void enviar_nfeEpec_completo(db::DataSet& q_notas);

    // The retained ICMS-ST control rows of the load list's current outbound note.
    db::Query* Q_VerificaControle;
    // The slip titles of the NF-e and romaneio pages, and the notes and receivables they read.
    db::Query* Q_ParametrosPlugBoleto;
    db::Query* Q_NotasPlugBoleto;
    db::Query* Q_NotaSaidaPlugBoleto;
    QString FSQLPlugBoleto;

    // The MDF-e page's work that the other pages and the companion dialogs call.
    edoc::PaginaMDFe* paginaMDFe() const; // none while another kind of page stands in its place
    bool paginaMDFeAtiva() const;
    db::Query* selecionarMDFe() override; // none without the MDF-e page
    bool documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal);
    void exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem);

    // Service status and issue modes through the kit (the routines of edoc_core over the kit's
    // components and the frame's panels).
    void setarModoNFe(const QString& modo);
    void setarModoMDFe(const QString& modo);
    void atualizarStatusServicoNFe();
    // IGerenciadorEPEC: the EPEC list's notes resolved by the NF-e page's resolve.
    double codigoEmpresaEPEC() const override;
    void resolverNFeFacade(db::Query& notas) override;
    QString textoLogGerenciador() const override;

    void atualizarStatusFacade() override;
    void alterarModoEmissaoFacade() override;

    // The fuel orders of the ticked CT-e, printed or previewed.
    void previewAbastecimentoViagem(bool p_imprimir);

    void Visi();
    void Q_VerificaControleBeforeOpen();

protected:
    void prepararPainelPagina(edoc::TipoPagina tipo) override;

private:
    void lerConfiguracaoNFe();

    std::unique_ptr<kit::IKitNFe> m_spdNFe;
    std::unique_ptr<kit::IKitCTe> m_spdCTe;
    std::unique_ptr<kit::IKitMDFe> m_spdMDFe;
};

extern QPointer<TF_eDoc_Nativo> F_eDoc_Nativo;
