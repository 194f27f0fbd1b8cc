#pragma once

#include "edoc_core/dados_cancelamento.h"
#include "edoc_frame/pagina_edoc.h"

#include <functional>

struct OpcoesCicloNFeServidor;

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

class QPushButton;

namespace edoc {

// The pages of outbound notes of the server-mode manager: the NF-e page (the one note of
// gerenciarNFe, always ticked), the romaneio page (the notes of the romaneios of key list 14) and
// the purchase-order page (the notes of one cattle purchase order's settlements); on the two lists
// the notes in typing or in process start ticked. Each lists its notes in a grid with a tick column, turns
// the ticks into key list 1 (selecionarNFe) and reopens the notes' working selection
// (Q_NFeSelecionada). The notes' cycles are other pages' work: their buttons say they are not
// available here.
class PaginaNotasServidor : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaNotasServidor(IMolduraManager& moldura, TipoPagina tipo, QWidget* aba);
    ~PaginaNotasServidor() override;

    // The page's list: Q_NFe, Q_Romaneio or Q_OrdemCompra (cached updates: ticks never reach the database).
    db::Query* Q_Lista;
    ui::DataSource* DS_Lista;
    ui::DBGrid* grid;
    // The selected notes (key list 1).
    db::Query* Q_NFeSelecionada;
    // Romaneio page: the ticked rows whose order is a redelivery.
    int V_QtdeReentradaSelecionado = 0;
    // Romaneio page: the load list last under the cursor; another one shows its trip CT-e and
    // manifests.
    int v_sequencial_romaneio_selecionado = 0;
    void Q_RomaneioAfterScroll(db::DataSet& romaneio);
    // Romaneio page: "Desfazer Faturamento", the ticked notes' invoicing undone.
    QPushButton* btnDesfazer = nullptr;
    void btnDesfazerClick();
    // Romaneio and purchase-order pages: "Observações" (btnObservacoesRomaneio,
    // btnObservacoesCompraGado) over the selected notes; the observations of the first one.
    QPushButton* btnObservacoes = nullptr;
    db::Query* Q_Observacoes;
    ui::DataSource* DS_Observacoes;
    void observacoes();
    QAbstractButton* botaoObservacao() const override;
    // Purchase-order page, while the form is open: the order's slaughter tally is closed, and it
    // carries an ICMS collection guide that the company requires.
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool V_ExistGuiaRecolhimento = false;

    bool abrir(int id) override;
    void aoFechar() override;
    TNFe resultadoNFe() const override;
    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    db::Query* selecionar() override { return selecionarNFe(); }

    // Rebuilds key list 1 (the current note on the NF-e page, the ticked notes on the list pages,
    // in the grid's order) and returns the selection, open.
    db::Query* selecionarNFe();

    // "Reenvia Email": the notes of the selection, authorised or cancelled, mailed again through the
    // server, each to its recipient's 'FA' addresses.
    void reenviarEmail() override;

    // The NF-e cycle through the server (edoc_servidor_pagina_nfe_ciclo.cpp): "Envia" (the lot
    // with its follow-ups), "Resolve", "Exporta XML" and "Cancela" (the selection's checks, the
    // question, the cancellation dialog, then each note at the server).
    void enviar() override;
    void resolver() override;
    // The resolve over a selection already made (the EPEC list's ticked notes in key list 1).
    void resolverNotas(db::Query& selecao);
    void exportarXml() override;
    void cancelar() override;
    // The cancellation of "Cancela" and of the print panel's "Integral" and "Formulário": the
    // checks, `pergunta`, the dialog through `solicitar`, then each note at the server, or in the
    // database alone when the company does not issue NF-e (a note printed on a form).
    void cancelarNotas(const QString& pergunta,
                       const std::function<TDadosCancelamento(db::Query& selecao, double empresa)>& solicitar);
    // The note's number, series and key as the database holds them, written into the list's row.
    void atualizarNumeracaoNota(int id_nota);
    // The list reopened with the handled notes ticked again.
    void atualizarSelecaoDocumentos(db::DataSet& selecao);
    // The notes of the selection that may be cancelled: a note with a return occurrence is
    // announced and left out; a note not authorised, an empty selection, a SCAN note outside the
    // SCAN mode, a closed slaughter tally or linked ICMS guides end the action after their warning.
    QList<int> verificaSelecaoCancelamento(db::Query& selecao);

    // After "Envia" and "Reenvia Email" on the romaneio page: the carriers that ask for it are told
    // by e-mail which authorised notes of the selection they carry (queued notifications).
    void EnviarEmailTransportadora() override;

    // "Imprime" and "Preview": the selection printed at the server or merged from its PDFs, with
    // conference copies of the notes not issued yet (edoc_servidor_impressao.cpp).
    void imprimir() override;
    void preview() override;
    // "Inutiliza": the number-disabling dialog of notes.
    void inutilizar() override;

    void selecionarTodos() override;
    void desmarcarTodos() override;
    void inverterSelecao() override;

private:
    bool romaneio() const { return tipo() == TipoPagina::Romaneio; }
    bool ordemCompra() const { return tipo() == TipoPagina::OrdemCompra; }
    bool lista() const { return romaneio() || ordemCompra(); }
    void marcar(const std::function<int(int atual)>& valor, bool reabrir);
    ::OpcoesCicloNFeServidor opcoesCiclo();
};

} // namespace edoc
