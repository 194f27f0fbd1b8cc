#pragma once

#include "edoc_frame/pagina_cte_comum.h"

class QPushButton;

namespace ui {
class DataSource;
} // namespace ui

namespace edoc {

// The trip page of both managers: the CT-e of the trips handed over (key list 14), or of the
// trip of the load list in view; its own button undoes the invoicing of the ticked CT-e.
class PaginaViagem : public PaginaCTeComum
{
    Q_OBJECT
public:
    PaginaViagem(IMolduraManager& moldura, IOperacoesCTe& operacoes, QWidget* aba);

    // The trips of the CT-e invoiced from a load list (Q_VerificaFat_NFe_CTe), kept open: a send
    // then checks the outbound notes of the selected CT-e.
    db::Query* Q_VerificaFat_NFe_CTe;
    QPushButton* btnDesfazerFaturamentoCTe;
    // The observation text of the first ticked CT-e ("ct"), edited in the observation dialog.
    db::Query* Q_Observacoes;
    ui::DataSource* DS_Observacoes;
    QPushButton* btnObservacoesViagem;
    int v_id_viagem_romaneio = 0;
    int v_sequencial_romaneio_viagem = 0;

    // gerenciarViagem before the form shows.
    bool abrir(int id) override;
    // configurarPaginaAtiva for the trip page.
    void aoAtivar() override;
    bool carregarCTeRomaneio(int sequencial_romaneio) override { return verificarViagemRomaneio(sequencial_romaneio); }
    bool verificarViagemRomaneio(int sequencial_romaneio);

    // "Desfazer Manifestação": the ticked CT-e taken back out of invoicing, one transaction each.
    void btnDesfazerFaturamentoCTeClick();
    void desfazerFaturamentoCTe(int id_cte_viagem, int id_cte);
    // "Observações": the text of the ticked CT-e, only while all are in typing.
    void btnObservacoesViagemClick();
    QAbstractButton* botaoObservacao() const override;

protected:
    bool romaneioComViagem() const override;

private:
    void criaObservacoes(QWidget* aba);
};

} // namespace edoc
