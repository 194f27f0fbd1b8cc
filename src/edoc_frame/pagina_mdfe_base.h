#pragma once

#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_frame/pagina_edoc.h"

#include <QList>
#include <functional>

class QPushButton;

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace edoc {

// The MDF-e page both managers share: the manifests handed over by the manifest list (key list 16)
// or those of a romaneio or trip, the ticks that become the working selection (key list 1) every
// MDF-e operation reads, the checks before an operation and the observation of the selected
// manifests. What the kit and the server do with the selection is the managers' own page class
// (PaginaMDFe in the kit mode, PaginaMDFeServidor in the server mode).
class PaginaMDFeBase : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaMDFeBase(IMolduraManager& moldura, QWidget* aba);
    ~PaginaMDFeBase() override;

    // The page's list (cached updates: ticks never reach the database) and its grid.
    db::Query* Q_MDFe;
    ui::DataSource* DS_MDFe;
    ui::DBGrid* cxGridDBTVMDFe;
    // The working selection: the ticked manifests with their protocol, authorisation and XML.
    db::Query* Q_MDFeSelecionado;
    // The manifests that carry a CT-e or an invoice (documentoEmMDFeAtivo).
    db::Query* Q_MDFeDocumentos;
    // The manifests of a romaneio or a trip (exibirMDFeRomaneioViagem).
    db::Query* Q_VerificaFatVia_MDFe;
    // The observation of the current selected manifest, edited in its cache by the dialog.
    db::Query* Q_Observacoes;
    ui::DataSource* DS_Observacoes;
    QPushButton* btnObservacaoMDFe;

    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    QAbstractButton* botaoObservacao() const override;
    db::Query* selecionar() override { return selecionarMDFe(); }

    // Rebuilds key list 1 from the ticks, in the grid's order, and returns the selection, open.
    db::Query* selecionarMDFe();
    bool paginaMDFeAtiva() const;
    // Reopens the list and ticks exactly the manifests of `selecao` (by ID_MDFE), so that after an
    // operation the user sees the new states with the same ticks.
    void remarcarMDFeSelecionados(db::DataSet& selecao);
    // The state check of a send ("E") or a resolve ("R"): false, after its warning, when the
    // selection may not go on.
    bool validarOperacaoMDFe(const QString& operacao);
    // The issue mode chosen in the mode list: 2 "CONTINGENCIA" for its second entry, else 1 "NORMAL".
    TFormaEmissao formaEmissaoMDFe() const;
    // What an MDF-e operation needs of the manager: the issue mode and its reason, the environment
    // letter and the server's delimiter.
    OpcoesEnvioMDFe opcoesEnvioMDFe() const;
    // The manifests' ids in the order the grid shows them.
    QList<int> ordemExibicao() const;
    // Whether the CT-e (or, with id_cte 0, the invoice) is carried by a manifest that is neither in
    // typing nor cancelled.
    bool documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal);
    // The manifests of a romaneio (its master romaneio when it is a transhipment) or of a trip CT-e.
    void exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem);
    void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);

    void selecionarTodos() override;
    void desmarcarTodos() override;
    void inverterSelecao() override;

    // "Inserir Condutor": the driver chosen in the search added to the selected manifests through
    // the fiscal-document server (both managers register it there).
    void incluirCondutorMDFe();
    void incluirCondutor() override { incluirCondutorMDFe(); }

    // Handlers.
    void btnObservacaoMDFeClick();
    void Q_MDFeAfterOpen();
    // The trip page's list moved to another row: its trip's manifests, unless the romaneio page is
    // in use.
    void Q_ViagemAfterScroll(db::DataSet& viagem);

protected:
    // Lists the manifests handed over (key list 16); false, after the warning, when there are none.
    bool listarManifestosEntregues();
    // The buttons and the printed document's label of the MDF-e page.
    void configurarBotoes(bool exibirPreview);
    // The mode list "Normal", "Contingência" with the company's contingency reasons.
    void carregarModosMDFe();
    void reabrirLista();
    // Runs an operation over the working selection (rebuilt first) and ticks it again when it ran
    // (it answers true) or failed; a failure is logged in red, after an empty red line with
    // `linhaVazia`. A silent abort goes on after the re-tick.
    void executarNaSelecao(const std::function<bool(db::Query& selecao)>& operacao, bool linhaVazia);
    // Runs `acao`; a failure is logged in red (after `linhaAntes`, when given), a silent abort goes on.
    static void registrarFalha(IExibirLog& log, const std::function<void()>& acao,
                               const QString& linhaAntes = QString());

    // The cancellation check: every manifest authorised; a closed one, which would pass the
    // authority's rule for the selection but is refused one by one, is refused here before the
    // justification is typed. Warns and aborts silently.
    void verificaSelecaoCancelamentoMDFe(db::DataSet& selecao);

private:
    void criaControles(QWidget* aba);
    void marcarLinhas(const std::function<int(int id, int atual)>& valor);

    int v_sequencial_viagem_selecionada = 0;
};

} // namespace edoc
