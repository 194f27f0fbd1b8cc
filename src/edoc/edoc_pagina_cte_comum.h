#pragma once

#include "edoc_core/envio_cte.h"
#include "edoc_frame/pagina_edoc.h"

#include <QList>
#include <functional>

namespace kit {
class IKitCTe;
} // namespace kit

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace edoc {

// What the CT-e page and the trip page share: a list of CT-e with a tick column, the ticks that
// become the working selection (key list 1) in the order and under the filter the grid shows, the
// CT-e operations of the common buttons through the kit's CT-e component, and the buttons that
// follow the kind of the last ticked document.
class PaginaCTeComum : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaCTeComum(IMolduraManager& moldura, TipoPagina tipo, kit::IKitCTe& spdCTe, QWidget* aba,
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

    void enviar() override;
    void resolver() override;
    // "Cancela": the selection's check, the question, the cancellation dialog once for all, then
    // each CT-e through the kit.
    void cancelar() override;
    // The files of the ticked CT-e (edoc_fachada_cte.cpp): their e-mail to the taker, their XML
    // into a folder, their DACTE on the printer or in one PDF (with the conference copies of those
    // not valid yet); the number disabling, which the authority no longer offers for CT-e.
    void reenviarEmail() override;
    void exportarXml() override;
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
    void prepararModoEmissao();
    // On opening: the company's parameters and contingency reasons again, the CT-e service's status
    // and mode, and the environment the kit works in.
    void prepararPainelCTe();
    // Runs an operation over the working selection (rebuilt first) and ticks it again at its end
    // or after a failure, logged in red. A silent abort ticks again and goes on quietly.
    void executarNaSelecao(const std::function<void(db::Query& selecao)>& operacao);
    void marcarLinhas(const std::function<int(int id, int atual)>& valor);
    // After a send: the authorised CT-e of the selection mailed to their takers, silently; the
    // send stands whatever happens to the mail.
    void enviarEmailAposAutorizacao(db::Query& selecao);
    kit::IKitCTe& spdCTe() const { return m_spdCTe; }

private:
    void criaControles(QWidget* aba, const QString& nomeGrade);

    kit::IKitCTe& m_spdCTe;
};

} // namespace edoc
