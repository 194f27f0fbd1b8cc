#pragma once

#include "edoc_kit/edoc_operacoes_nfe.h"
#include "edoc_kit/edoc_selecao_nfe.h"
#include "edoc_frame/pagina_edoc.h"

#include <QList>
#include <functional>

namespace kit {
class IKitNFe;
} // namespace kit

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

class QPushButton;

namespace edoc {

// A page listing notes with a tick column (`sel`): the purchase-order and romaneio pages. The ticks
// live in the list's cache only; the selection buttons tick, untick and invert the rows the grid
// shows, each row found again by its note's id (numbers repeat across series); the ticked rows are
// the notes' working selection (key list 1).
class PaginaListaNotas : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaListaNotas(IMolduraManager& moldura, TipoPagina tipo, kit::IKitNFe& spdNFe, QWidget* aba,
                     const char* nomeLista, const char* nomeGrade, const QString& sql);

    db::Query* lista() const { return m_lista; }
    ui::DBGrid* grade_() const { return m_grade; }
    SelecaoNFe* selecao() const { return m_selecao; }

    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    db::Query* selecionar() override;

    // The notes' ids in the order the grid shows them; those ticked.
    QList<double> idsExibidos() const;
    QList<double> idsMarcados() const;

    // The checks before a send or a resolve, with the page's issue mode and reason.
    bool verificaSelecaoEnvio(const QString& operacao);

    // The common buttons over the notes' selection.
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void reenviarEmail() override;
    void exportarXml() override;
    // The DANFE of the ticked notes printed or shown, the number disabling (edoc_fachada_notas.cpp).
    void imprimir() override;
    void preview() override;
    void inutilizar() override;

    // The observation dialog on the first selected note, over the notes in typing (a cancelled
    // one is only looked at).
    void observacoes();
    QAbstractButton* botaoObservacao() const override;

    // One row per note kind of the current note ("ne" inbound, "ns" outbound) with its observation.
    db::Query* Q_Observacoes;
    ui::DataSource* DS_Observacoes;

protected:
    OperacoesNFe operacoes();
    // Reopens the list (fresh default ticks) and sets each shown row's tick by `valor`.
    void marcar(int valor);
    void inverter();
    void reabrirLista();
    // Runs an operation on the ticked notes and lists afterwards, whatever its outcome, what the
    // database holds of them, with the same notes ticked.
    void executarEReabrir(const std::function<void()>& operacao);
    // Sets the tick of each shown row (by id) to what `valor` answers for its position and tick.
    void marcarLinhas(const std::function<int(int posicao, int atual)>& valor);
    // The NF-e issue mode the page's list names.
    TFormaEmissao formaEmissao() const;
    void prepararNFe();
    // Whether the page's purchase order keeps its notes from being cancelled.
    virtual bool abateFechado() const { return false; }
    virtual bool guiaRecolhimento() const { return false; }

    kit::IKitNFe& m_spdNFe;

private:
    db::Query* m_lista;
    ui::DataSource* m_fonte;
    ui::DBGrid* m_grade;
    SelecaoNFe* m_selecao;
    QPushButton* m_observacoes;
};

} // namespace edoc
