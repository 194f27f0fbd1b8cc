#pragma once

#include "edoc_core/inutilizacao_edoc.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_core/relatorios/carta_frete_banco.h"
#include "edoc_core/nfe/nota_impressa.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_core/nfe/contingencia_epec.h"
#include "edoc_frame/moldura_edoc.h"
#include "platform/kit/componentes.h"

#include <QPointer>
#include <memory>

namespace db {
class DataSet;
} // namespace db

namespace edoc {
class IOperacoesCTe;
class PaginaMDFe;
} // namespace edoc

// The kit-mode document manager: the shared frame (edoc::MolduraEdoc) over the three components of
// the fiscal-document kit, which the factory configures. Through them it refreshes the service
// status, switches the issue mode and sets up each page's mode list and certificate warning; its
// pages get the component of their kind.
//
// A few routines the pages will share still live here (the slip titles, the retained ICMS-ST
// control, the fuel orders); docs/edoc.md says which page takes each.
class TF_eDoc_Nativo : public edoc::MolduraEdoc,
                       public IGerenciadorDocumentosCTe,
                       public IGerenciadorEPEC,
                       public IInutilizacaoKitNFe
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
    // The CT-e emitter entity chosen by the host (the field fncSetEmitenteCTe sets), offered to it.
    void parametroControleCTe(double vEmitente_CTe) { FEmitente_CTe = vEmitente_CTe; }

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

    // Number disabling through the kit (edoc_inutilizacao_nativo.cpp): the range goes to the NF-e
    // or CT-e component as given (year, issuer's CNPJ or CPF, model, series, first and last number,
    // justification) and the authority's reply comes back parsed; kit and parsing failures reach
    // the caller, which stores the range ("102": disabled).
    TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                  const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                  const QString& aJustificativa) override;
    // The CT-e disabling dialog's callback in kit mode; `sender` is not used.
    void prcInutilizarCTe(QObject* sender, const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                          const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                          const QString& aJustificativa, TRetornoManager& pRetorno);

    // The fuel orders of the ticked CT-e, printed or previewed.
    void previewAbastecimentoViagem(bool p_imprimir) override;

    // What the manager prints besides the fiscal documents (eDoc_Nativo_impressao.cpp).
    // The freight letters of the ticked CT-e, printed (true) or previewed; the documents dialog's
    // freight-letter box calls it.
    void imprimeCartaFrete(bool p_imprimir) override;
    // After the documents dialog closed: the inbound note of each letter of the last print that
    // has none yet.
    void geraNotaEntradaCartaFrete() override;
    // "Comprovantes" / "Comprovante": the delivery receipts and the stub list of the ticked notes.
    void btnComprovanteClick() override;
    bool imprimeComprovante(int linhas, bool Visualiza);
    bool imprimirRelacaoCanhotos(bool Visualiza);
    // The print panel of a company that prints its notes on forms: its cancellation, and the
    // printer of the preferences loaded when the form showed.
    void cancelarImpressao(int pImprime) override;
    QString impressoraNotasFormulario() const override { return preferenciasUsuario.impressora; }
    // The user's printing preferences, loaded when the form shows (the printed notes' printer). The
    // printer list keeps its own choice in "eDOC.ini": the preference's printer is the one the
    // server-mode manager sends to the fiscal-document server, which a desktop's list must not
    // change.
    void carregarPreferenciasUsuario();
    PreferenciasUsuario preferenciasUsuario;

    void Visi();
    void Q_VerificaControleBeforeOpen();

protected:
    void prepararPainelPagina(edoc::TipoPagina tipo) override;
    // Selects `entrada` in the issue-mode list just loaded (the first entry stays when it is missing).
    void mostrarModoDoComponente(const QString& entrada);
    void FormShow() override;

private:
    void lerConfiguracaoNFe();
    // The ids of key list 1, in id order.
    QList<double> notasChaveSelecao() const;

    // The letters of the last freight-letter print.
    CartasFreteSelecionadas m_cartasFrete;

    std::unique_ptr<kit::IKitNFe> m_spdNFe;
    std::unique_ptr<kit::IKitCTe> m_spdCTe;
    std::unique_ptr<kit::IKitMDFe> m_spdMDFe;
    std::unique_ptr<edoc::IOperacoesCTe> m_operacoesCTe;
};

extern QPointer<TF_eDoc_Nativo> F_eDoc_Nativo;
