#pragma once

#include "edoc_core/cte/cancelamento_cte.h"
#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/cte/envio_cte.h"
#include "edoc_frame/pagina_edoc.h"

#include <QList>
#include <functional>
#include <optional>

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace edoc {

class PaginaCTeComum;

// What differs between the two managers on the CT-e and trip pages: the kit's CT-e component or the
// fiscal-document server behind the send, the resolve and the cancellation, the panel prepared on
// opening and the issue modes offered. Each manager gives its pages one.
class IOperacoesCTe
{
public:
    virtual ~IOperacoesCTe() = default;
    // On opening (the list has rows): the company's parameters, contingency reasons, the service's
    // status and mode.
    virtual void prepararPainel(PaginaCTeComum& pagina) = 0;
    // Entering the page: the issue-mode list and the contingency box.
    virtual void carregarModos(PaginaCTeComum& pagina) = 0;
    virtual void prepararModoEmissao(PaginaCTeComum& pagina) = 0;
    // The operations over the working selection (the page ticks it again afterwards).
    virtual void enviar(PaginaCTeComum& pagina, db::Query& selecao) = 0;
    virtual void resolver(PaginaCTeComum& pagina, db::Query& selecao) = 0;
    virtual void cancelar(PaginaCTeComum& pagina, db::Query& selecao) = 0;
    // "Exporta XML"; false when the manager does not offer it on these pages.
    virtual bool exportarXml(PaginaCTeComum& pagina, db::Query& selecao)
    {
        (void)pagina;
        (void)selecao;
        return false;
    }
    // The other file buttons ("Reenvia Email", "Imprime", "Preview", "Inutiliza"); each false when
    // the manager does not offer it on these pages.
    virtual bool reenviarEmail(PaginaCTeComum& pagina)
    {
        (void)pagina;
        return false;
    }
    virtual bool imprimir(PaginaCTeComum& pagina)
    {
        (void)pagina;
        return false;
    }
    virtual bool preview(PaginaCTeComum& pagina)
    {
        (void)pagina;
        return false;
    }
    virtual bool inutilizar(PaginaCTeComum& pagina)
    {
        (void)pagina;
        return false;
    }
};

// What the CT-e page and the trip page share: a list of CT-e with a tick column, the ticks that
// become the working selection (key list 1) in the order and under the filter the grid shows, the
// CT-e operations of the common buttons through the manager's IOperacoesCTe, and the buttons that
// follow the kind of the last ticked document.
class PaginaCTeComum : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaCTeComum(IMolduraManager& moldura, TipoPagina tipo, IOperacoesCTe& operacoes, QWidget* aba,
                   const QString& nomeLista, const QString& nomeGrade);
    ~PaginaCTeComum() override;

    // The page's list (cached updates: ticks never reach the database) and its grid.
    db::Query* Q_Lista;
    ui::DataSource* DS_Lista;
    ui::DBGrid* grdLista;
    // The working selection: the ticked CT-e with their parties and stored XML.
    db::Query* Q_CTeSelecionado;

    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    db::Query* selecionar() override { return selecionarCTe(); }

    // Rebuilds key list 1 from the ticks, in the grid's order and under its filter, and returns
    // the selection, open.
    db::Query* selecionarCTe();
    // The CT-e ids in the order the grid shows them.
    QList<int> ordemExibicao() const;
    // Reopens the list and ticks exactly the CT-e of `selecao` (by ID_CTE); a failure is a black
    // line in the log.
    void remarcarSelecaoCTe(db::DataSet& selecao);
    bool paginaCTeAtiva() const;
    // What a send or a resolve needs of the manager: the chosen issue mode and its reason.
    OpcoesEnvioCTe opcoesEnvioCTe() const;
    // The opening of a cancellation on either manager: the selection's checks (a refusal warns and
    // aborts), the question and the cancellation dialog once for all; no value when declined.
    std::optional<TDadosCancelamento> solicitarCancelamentoCTe(db::Query& selecao);
    // The cancellation's warnings and error box as message dialogs.
    static DialogosCancelamentoCTe dialogosCancelamentoCTe();

    void enviar() override;
    void resolver() override;
    // "Cancela": the selection's check, the question, the cancellation dialog once for all, then
    // each CT-e.
    void cancelar() override;
    void exportarXml() override;
    void reenviarEmail() override;
    void imprimir() override;
    void preview() override;
    void inutilizar() override;
    void selecionarTodos() override;
    void desmarcarTodos() override;
    void inverterSelecao() override;

    // The tick column changed: key list 1 from the grid's ticks, and the operation buttons for the
    // kind of the last selected document ("CTe" all, "CT" printing only, none for nothing ticked);
    // a document issued outside the system may be cancelled.
    void SelPropertiesEditValueChanged();

protected:
    // The page's list: its statement and the warning when it is empty.
    virtual void reabrirLista();
    // Whether the load list in view has trip CT-e, whose outbound notes a send then checks.
    virtual bool romaneioComViagem() const { return false; }
    // The page's buttons, the printed document and the issue-mode list.
    void configurarBotoes();
    void prepararModoEmissao() { m_operacoes.prepararModoEmissao(*this); }
    void prepararPainelCTe() { m_operacoes.prepararPainel(*this); }
    IOperacoesCTe& operacoes() const { return m_operacoes; }

public:
    // Runs an operation over the working selection (rebuilt first) and ticks it again at its end
    // or after a failure, logged in red. A silent abort ticks again and goes on quietly.
    void executarNaSelecao(const std::function<void(db::Query& selecao)>& operacao);
    void marcarLinhas(const std::function<int(int id, int atual)>& valor);

private:
    void criaControles(QWidget* aba, const QString& nomeGrade);

    IOperacoesCTe& m_operacoes;
};

} // namespace edoc
