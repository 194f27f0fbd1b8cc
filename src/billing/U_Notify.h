#pragma once

#include "billing/notificacoes.h"
#include "forms/C_Form5.h"

#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Query;
} // namespace db

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// "Notificação": queues e-mail notifications of a process. Headless callers build their
// notifications themselves, create the form without showing it and call notificar; interactive
// callers prepare it with gerenciarNotificacoes and show it, and "&Enviar" validates the selected
// recipients, registers their new addresses and queues one notification per recipient.
class TF_Notify : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Notify(QWidget* parent = nullptr);
    ~TF_Notify() override;

    // --- controls ------------------------------------------------------------------------------
    QToolButton* btnEnviar;
    ui::DBGrid* grdDestinatario;
    QToolButton* btnEmailDestinatario;
    QToolButton* btnSelecionarTodos;
    QToolButton* btnDesmarcarTodos;
    QToolButton* btnInverterSelecao;
    QComboBox* cbxRemetente;
    QLineEdit* edtAssunto;
    QToolButton* btnSelecionarAssunto;
    QPlainTextEdit* memMensagem;
    QFrame* pnlAnexos;
    QTreeWidget* lvAnexos;
    QToolButton* btnAnexarArquivo;
    QToolButton* btnRemoverAnexo;

    // The recipient grid's scratch list: SELECIONADO, ID_ENTIDADE, CODIGO_CLIENTE, RAZAO_SOCIAL,
    // EMAIL; never written back.
    db::Query* cdsDestinatario;
    ui::DataSource* dsDestinatario;

    // --- state ---------------------------------------------------------------------------------
    double idProcesso = 0;
    double codigoEmpresa = 0;
    QString vTabela;
    billing::ListaNotificacoes listaNotificacoes;
    billing::ListaChaveada<billing::TAnexo> listaAnexos;
    const billing::ListaChaveada<billing::TEntidade>* ListaEntidades = nullptr;
    std::shared_ptr<billing::TNotificacoes> notificacoes;

    // --- the queue -----------------------------------------------------------------------------
    bool notificar(const billing::ListaNotificacoes& pListaNotificacoes);
    QString SubstituiVariavelMensagem(const std::vector<billing::TTag>& ListaTags,
                                      const QString& mensagemOriginal);
    QString getTamanhoArquivoFormatado(const QString& Caminho);
    qint64 TamanhoArquivoBytes(const QString& arquivo);

    // --- the interactive flow ------------------------------------------------------------------
    // Keeps the process, table and company, shows the attachment panel when asked, lists the
    // senders (the process's default first, then the user's own addresses) and fills the grid with
    // the entities of the caller's list (which the caller keeps owning), each with its addresses
    // of the process's kind.
    void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela,
                               const billing::ListaChaveada<billing::TEntidade>& ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    bool validarListaDeEmail(const billing::ListaNotificacoes& pListaNotificacoes);
    void alimentarGridDestinatario(const billing::ListaChaveada<billing::TEntidade>& ListaEntidade);
    void alimentarListaNotificacoes();
    // Keeps a copy of the attachment with the entity id given, unless one of that file name (any
    // case) is there already, which is refused with a warning.
    bool adicionarAnexo(const billing::TAnexo& anexo, double idEntidade);
    void removerAnexo(const QString& arquivo);

    void btnEnviarClick();
    void btnEmailDestinatarioClick();
    void btnSelecionarAssuntoClick();
    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();
    void btnAnexarArquivoClick();
    void btnRemoverAnexoClick();
    void lvAnexosDblClick(QTreeWidgetItem* item);

protected:
    void FormShow() override;

private:
    void cadastrarEmailsEntidade();
    bool existeDestinatarioSelecionado();
    void marcaDestinatarios(const std::function<int(int)>& novoValor);
    void listaAnexo(const billing::TAnexo& anexo);
};
