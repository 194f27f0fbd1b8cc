#pragma once

#include "forms/C_EntryGrid5.h"
#include "mdfe/mdfe_manifesto.h"

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class TF_MDFeDetalhe;
class TNumEdit;

namespace db {
class StoredProc;
}
namespace ui {
class DBEdit;
class DBLookupComboBox;
} // namespace ui

// The manifest list: the MDF-e workspace's main window. It lists the manifests of one company and
// one emitter under its filters, opens the manifest editor for new, changed and deleted manifests,
// shows the weight against the vehicles' capacity of the current manifest, and hands the ticked
// manifests to the document manager.
//
// The editor edits the rows of this list's MainTable. Both forms are handed the one manifest object
// (mdfe::Manifesto) made over MainTable, which holds the rules of a manifest row: the list's
// MainTable handlers and the routines named below hand over to it or to the lookup routines.
class TF_MDFe : public TF_EntryGrid5, private mdfe::SelecaoLista
{
    Q_OBJECT
public:
    explicit TF_MDFe(QWidget* parent = nullptr);
    ~TF_MDFe() override;

    // Company and emitter.
    QLabel* lblEmpresa;
    ui::DBLookupComboBox* dblEmpresa;
    QLabel* lblEmitente;
    TNumEdit* edtEmitente; // the selected emitter's entity code; 0 or empty: none
    QToolButton* b_emitente;
    QLabel* lblEmitenteNome;

    // Filters.
    QLabel* lblMotorista;
    TNumEdit* edtMotorista;
    QToolButton* btnMotorista;
    QLabel* txtMotorista;
    QLabel* lblVeiculo;
    TNumEdit* edtVeiculo;
    QToolButton* btnVeiculo;
    QLabel* txtVeiculo;
    QLabel* lblMDFe;
    TNumEdit* edtMDFe;
    QToolButton* btnMDFe;
    QLabel* txtMDFe;
    QLabel* lblCTeEmbarcado;
    TNumEdit* edtCTeEmbarcado;
    QGroupBox* grbSituacao;
    QCheckBox* ckbAbertos;
    QCheckBox* ckbEmitidos;
    QCheckBox* ckbDenegados;
    QCheckBox* ckbCancelados;
    QCheckBox* ckbEncerrados;
    QCheckBox* ckbPeriodo;
    QDateEdit* edtDataInicial;
    QLabel* lblDataAte;
    QDateEdit* edtDataFinal;

    // Selection buttons, the list and the weight panel.
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    ui::DBGrid* grdMDFe;
    QGroupBox* grbDemonstrativoPeso;
    QLabel* lblPesoTotal;
    QLabel* lblPesoTotalKG;
    QLabel* lblCapacidade;
    QLabel* lblCapacidadeKG;
    QLabel* lblCapacidadeTolerancia;
    QLabel* lblCapacidadeToleranciaKG;
    QLabel* lblCapacidadeToleranciaPercentual;
    QLabel* lblPesoExcedido;
    QLabel* lblPesoExcedidoKG;

    QToolButton* B_eDoc;

    db::Query* Q_Empresa; // the companies the user may see; its current row is the selected one
    ui::DataSource* DS_Empresa;
    db::Query* Q_Parametros;
    db::StoredProc* SP_DESCRICAO_SITUACAO_TELAS;

    // The company chosen in dblEmpresa (Q_Empresa's current CODIGO_EMPRESA); null when none is.
    QVariant empresaSelecionada() const override;
    // The manifest the list shows and the editor edits.
    mdfe::Manifesto& manifesto() const { return *m_manifesto; }

    // Ticks (1) or unticks (0) every manifest after reopening the list; each post runs the checks.
    void SelecionarMDFes(int valor);
    void InverterSelecao();
    void atualizaDemonstrativoPeso();

    // The lookup routines (mdfe_rotinas.h). Key codes are Qt's (Qt::Key_F3).
    void ApertaF3(int Key, QAbstractButton* botao);
    void btnPesquisa(const QString& SQL, ui::DBEdit* edit, bool executaOnExit);
    // `controle` is a data-aware text or edit (ui::DBText, ui::DBEdit) whose field takes the
    // description.
    void DBEditOnExit(const QString& tabela, const QString& coluna, const QString& SQL, QWidget* controle,
                      const QVariant& valor, const QString& condicao, const QString& campoChave);
    QString BuscaGTINProduto(int codigoEmpresa, int codigoProduto);
    bool validaEmpresaEmitente();

    // Release for issue ("F") and return to typing ("R") of the manifest being edited.
    void fecharReabrirMDFe(const QString& operacao, qint64 idMdfe);
    void validaContratante();
    void validaAverbacao();

    // Event handlers.
    void dblEmpresaCloseUp();
    void b_emitenteClick();
    void edtEmitenteExit(QObject* Sender);
    void edtEmitenteKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnMotoristaClick();
    void edtMotoristaExit(QObject* Sender);
    void edtMotoristaKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnVeiculoClick();
    void edtVeiculoExit(QObject* Sender);
    void edtVeiculoKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnMDFeClick();
    void edtMDFeExit(QObject* Sender);
    void edtMDFeKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void ckbAbertosClick();
    void ckbEmitidosClick();
    void ckbDenegadosClick();
    void ckbCanceladosClick();
    void ckbEncerradosClick();
    void ckbPeriodoClick();
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_LocalizaClick() override;
    void B_eDocClick();
    void grdMDFeDBTableView1DblClick();
    // The text colour of a cell that is not selected.
    QColor grdMDFeDBTableView1CustomDrawCell(int row, int column) const;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void FormCreate();
    void FormShow() override;
    void FormDestroy();
    // Esc leaves a filter's field alone and asks before the list closes.
    void FormKeyPress(QChar& Key) override;

    void MainTableBeforeOpen();
    void MainTableAfterOpen() override;
    void MainTableAfterInsert();
    void MainTableBeforePost();
    void MainTableAfterPost() override;
    void MainTableAfterScroll();

private:
    // The list's controls, by band: the filters, the situation and period with the selection
    // buttons, the grid, the weight panel.
    void criaControles();
    QGridLayout* criaFiltros(QWidget* area);
    QHBoxLayout* criaFaixaSituacao(QWidget* area);
    QWidget* criaGrade(QWidget* area);
    QWidget* criaDemonstrativoPeso(QWidget* area);
    void reabreLista();
    // Refreshes the list as "&Localiza" does and puts the cursor back on the manifest it was on.
    void atualizaListaNoManifesto();
    void perguntaSituacao(const QString& letra, QCheckBox* caixa);
    // Sets SELECAO of every row of the grid, in its order, to what `valor` gives for the row's tick.
    void marcaLinhas(const std::function<int(int atual)>& valor);
    // The numbers of the ticked manifests still open for typing, in the grid's order.
    QStringList marcadosNaoLiberados() const;
    QVariant valorDoFiltro(const TNumEdit* edit) const;
    double emitenteSelecionado() const override;

    mdfe::Manifesto* m_manifesto;
    std::unique_ptr<TF_MDFeDetalhe> m_detalhe; // F_MDFeDetalhe: created and freed with the list
    int m_colunaSituacao = -1;                 // SITUACAO_DESCRICAO, for the row colours
    bool m_postDaMarcacao = false;             // the post under way only ticks a listed row
};

extern QPointer<TF_MDFe> F_MDFe;
