#pragma once

#include "edoc_frame/pagina_edoc.h"

#include <memory>

class CicloNFSe;

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace edoc {

// The NFS-e page both managers show: the service invoices handed over by gerenciarNFSe (key
// list of the given key), their ticks (key list 1), and the send, resolve and e-mail of the common
// buttons, through the fiscal-document server (CicloNFSe over the frame's server client). The
// manual key dialog opens for each invoice the server answers on a send.
class PaginaNFSe : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaNFSe(IMolduraManager& moldura, QWidget* aba);
    ~PaginaNFSe() override;

    db::Query* Q_NFSe;
    ui::DataSource* DS_NFSe;
    ui::DBGrid* cxGridDBTVNFSe;
    db::Query* Q_NFeSelecionada;

    bool abrir(int id) override;
    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    db::Query* selecionar() override { return selecionarNFSe(); }

    // The ticked invoices into key list 1, in the list's order; the selection, open.
    db::Query* selecionarNFSe();
    bool paginaNFSeAtiva() const;

    void enviar() override;
    void resolver() override;
    // "Cancela": the NF-e's checks and cancellation dialog over the ticked invoices, each then
    // cancelled in the ERP and at the city hall through the server.
    void cancelar() override;
    void reenviarEmail() override;
    // "Inutiliza": the NFS-e number-disabling dialog (always through the server).
    void inutilizar() override;
    // "Exporta": each authorised or cancelled invoice's XML through the server into a folder.
    void exportarXml() override;
    // The invoices' PDFs from the server printed or shown (fachada_notas.cpp).
    void imprimir() override;
    void preview() override;
    // The server answers for the city hall: the panel shows production, the normal mode alone, no
    // authority status and no status timer.
    void exibirStatusServico() override;
    // The issue-mode list left with the single entry "Normal".
    void limitarModoNormal();
    // The window shown and closed: the mode list goes back to "Normal" alone, whatever the run did.
    void aoFechar() override;
    void selecionarTodos() override;
    void desmarcarTodos() override;
    void inverterSelecao() override;

    // The e-mail resend of the selection from its current row: only authorised or cancelled
    // invoices; a question first.
    void gerenciaReenvioemailsNFSe(db::DataSet& query);
    void verificaSelecaoReenviarEmailNFSe(db::DataSet& query);
    void Q_NFSeAfterOpen();

private:
    // The selection of invoices in `situacoes`; false after a warning.
    bool verificarSelecao(db::DataSet& selecao, const QString& situacoes, const QString& mensagem);
    CicloNFSe ciclo();
    void reabrirLista();
    void marcar(int valor); // 1, 0, or -1 to invert

    int m_chave = 0;
    bool m_exibida = false;
};

} // namespace edoc
