#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/moldura_manager.h"

#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace edoc {

// One room of a document manager: the page of one document kind, with its tab, its list and the
// work of the common buttons for its documents. The manager's frame hands each button over to the
// page on display; the page reaches the frame through IMolduraManager only. A page that does not do
// an operation says so, in one place (naoDisponivel); the kinds' own pages derive from this class
// and do the operations of their kind.
class PaginaEdoc : public QObject
{
    Q_OBJECT
public:
    PaginaEdoc(IMolduraManager& moldura, TipoPagina tipo, QWidget* aba);
    ~PaginaEdoc() override;

    TipoPagina tipo() const { return m_tipo; }
    QWidget* aba() const { return m_aba; }
    IMolduraManager& moldura() const { return m_moldura; }
    // "MDF-e", "NF-e", ... for messages.
    QString nomeDocumento() const;

    // Opening through the manager interface, before the form is shown: lists the documents handed
    // over (`id` is the document of gerenciarNFe, gerenciarNFSe and gerenciarOrdemCompra); false
    // when there is nothing to manage, and the form is then not shown.
    virtual bool abrir(int id);
    // The end of the page's showing (also when abrir answered false or failed).
    virtual void aoFechar();
    // What gerenciarNFe hands back once the form is closed.
    virtual TNFe resultadoNFe() const;
    // The page became the one on display (the tab's change).
    virtual void aoAtivar();

    // The page's list: a tick column `sel`, the document's id and `codigo_empresa`; none until
    // the page lists anything.
    virtual db::DataSet* queryPrincipal() const;
    // The grid of the page's list, for the pages whose grid the host reads.
    virtual QAbstractItemView* grade() const;
    // The page's observation button, locked with the operation buttons.
    virtual QAbstractButton* botaoObservacao() const;
    // The working selection built from the ticks (selecionarNFe, selecionarCTe).
    virtual db::Query* selecionar();
    // A row of the list ticked again after an operation (remarcarSelecao).
    virtual void linhaRemarcada(db::DataSet& lista);

    // The common buttons.
    virtual void enviar();
    virtual void resolver();
    virtual void cancelar();
    virtual void reenviarEmail();
    virtual void inutilizar();
    virtual void exportarXml();
    virtual void imprimir();
    virtual void preview();
    virtual void encerrar();
    virtual void exibirStatusServico();
    // "Inserir Condutor": a driver added to the selected documents.
    virtual void incluirCondutor();

    // The selection buttons; pages without ticks leave them without effect.
    virtual void selecionarTodos();
    virtual void desmarcarTodos();
    virtual void inverterSelecao();

    // Romaneio page: the checks and the e-mails around a send. The billing-date check goes over the
    // list's notes issued normally; the shipping-data files over the working selection.
    virtual void controlarDataFaturamento(const QString& dataFaturamento, int codigoEmpresa);
    virtual void EnviarEmailTransportadora();
    virtual void enviarArquivosExpedicao();
    // Romaneio page, "Desfazer Faturamento": the working selection checked, the two questions, then
    // the list's ticked rows undone one transaction each; `reentregasMarcadas` counts the ticked
    // re-delivery rows. The buttons stay locked while it runs.
    void desfazerFaturamento(int reentregasMarcadas);
    // "Documentos" on the CT-e, trip and MDF-e pages (the notes' pages share theirs).
    virtual void documentos();
    // Trip page: loads the trip CT-e of a romaneio; true when there are any.
    virtual bool carregarCTeRomaneio(int sequencial_romaneio);

protected:
    [[noreturn]] void naoDisponivel(const QString& operacao) const;
    // Runs `operacao`, then `depois` (the list read again, say), also when the operation fails: the
    // operation's failure is the one reported.
    static void executarEDepois(const std::function<void()>& operacao, const std::function<void()>& depois);
    // The romaneio of the list's current row shown in the frame, when the user moved to another one
    // (`selecionado` keeps the last shown); a walk of the code over the rows is not a move.
    void exibirRomaneioDaLinha(db::DataSet& romaneio, int& selecionado);

private:
    IMolduraManager& m_moldura;
    TipoPagina m_tipo;
    QWidget* m_aba;
};

} // namespace edoc
