#pragma once

#include "forms/C_DetailGrid5.h"
#include "mdfe/mdfe_inclusao.h"
#include "mdfe/mdfe_manifesto.h"
#include "mdfe/mdfe_pagina_dados.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_pagina_pagamento.h"
#include "mdfe/mdfe_pagina_percurso.h"
#include "mdfe/mdfe_pagina_transporte.h"

#include <QPointer>
#include <QVariant>
#include <memory>

class QGridLayout;
class QTabWidget;
class QToolButton;
class TF_MDFeDetalheDocCt;
class TF_MDFeDetalheDocCte;
class TF_MDFeDetalheDocNfe;
class TF_MDFeDetalheLacre;
class TF_MDFeDetalheSeguro;
namespace db {
class Field;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBEdit;
class DBLookupComboBox;
class DBText;
} // namespace ui

// The manifest editor: the modal window in which one manifest of the list's MainTable is typed.
// The list creates the one instance over its manifest object and opens it through NovoRegistro,
// AlteraRegistro and ExcluiRegistro with that object's row; the editor's controls are bound to the
// row and to the object's detail data sets. The manifest row is saved by the base form's Grava in a
// transaction of its own; every detail row is written as soon as it is made (its sub-form's save,
// or at once), after the manifest row is stored.
class TF_MDFeDetalhe : public TF_DetailGrid5, private mdfe::EditorDocumentos, private mdfe::EdicaoManifesto
{
    Q_OBJECT
public:
    // `empresas` lists the companies the company combo shows.
    TF_MDFeDetalhe(mdfe::Manifesto& manifesto, ui::DataSource* empresas, QWidget* parent = nullptr);
    ~TF_MDFeDetalhe() override;

    QString MASK_CNPJ;
    QString MASK_CPF;

    QToolButton* b_Fechar;
    // The manifest row as the editor's controls see it.
    ui::DataSource* DS_Manifesto;
    QWidget* pnlPrincipal;
    QWidget* pnlTopo;
    ui::DBLookupComboBox* lcbEmpresa;
    ui::DBEdit* edtEmitente;
    QToolButton* btnPesquisaEntidade;
    ui::DBText* txtRazaoSocial;
    ui::DBText* txtCnpj;
    ui::DBText* txtInscricaoEstadual;
    ui::DBText* txtCep;
    ui::DBText* txtEndereco;
    ui::DBText* txtNumero;
    ui::DBText* txtBairro;
    ui::DBText* txtCidade;
    ui::DBText* txtUF;
    ui::DBText* txtPais;
    ui::DBEdit* edtChaveAcesso;
    // The authorisation protocol and date of a manifest the authority authorised.
    ui::DBText* txtProtocolo;
    ui::DBText* txtDataAutorizacao;
    ui::DBEdit* edtCodigoCategoria;
    QToolButton* btnPesquisaCategoria;
    ui::DBText* txtDescCategoria;

    QTabWidget* pgcPrincipal;
    QWidget* tabDados;
    QWidget* tabDocumentos;
    QWidget* tabTransporte;
    QWidget* tabTotais;
    QWidget* tabObservacao;
    // "Dados": series and number (drawn here); the other general data come with their page.
    ui::DBEdit* dbeSerieNota;
    ui::DBEdit* dbeNumeroMDFe;
    ui::DBEdit* edtDataEmissao;
    ui::DBEdit* edtDataSaida;
    QWidget* pnlCEPCarregamento;
    ui::DBLookupComboBox* lcbUfInicial;
    ui::DBLookupComboBox* lcbUfFinal;
    ui::DBEdit* edtProdutoPredominante = nullptr;
    // The rest of "Dados", with "Totais" (counts, unit, seals) and "Observações".
    mdfe::PaginaDados* pnlDados;
    // "Documentos".
    mdfe::PaginaDocumentos* pnlDocumentos;
    // "Transporte" and its sub-pages.
    QTabWidget* pgcTransporte;
    QWidget* tabVeiculo;
    QTabWidget* pgMotorista;
    QWidget* tabMotorista;
    QWidget* tabCiot;
    QWidget* tabValePedagio;
    QWidget* tabPercurso;
    QWidget* tabContratante;
    QWidget* tabSeguro;
    QWidget* tabPagamentoFrete;
    // The vehicles, drivers, CIOT and toll vouchers of "Veículo" and "Vale Pedágio".
    mdfe::PaginaTransporte* pnlTransporte;
    // The route, contracting parties and insurance of "Percurso", "Contratante" and "Seguro".
    mdfe::PaginaPercurso* pnlPercurso;
    // The freight payments of "Pagamento de Frete".
    mdfe::PaginaPagamento* pnlPagamento;
    // Romaneio and trip inclusion, their group deletes and the import from the manifest's CT-e.
    mdfe::InclusaoDocumentos* inclusao;
    // The seal and insurance sub-forms, opened on Q_Lacre and Q_mdfe_seguro.
    std::unique_ptr<TF_MDFeDetalheLacre> F_MDFeDetalheLacre;
    std::unique_ptr<TF_MDFeDetalheSeguro> F_MDFeDetalheSeguro;
    // "Totais": the cargo value and weight load the emitter again when they are left.
    ui::DBEdit* edtValorMerc;
    ui::DBEdit* edtPesoBruto;

    // The manifest object's detail data sets, under the names the screens give them.
    db::Query* Q_Documentos;
    db::Query* Q_Motorista;
    db::Query* Q_ValePedagio;
    db::Query* Q_MDfeCiot;
    db::Query* Q_Lacre;
    db::Query* Q_Percurso;
    db::Query* Q_Contratante;
    db::Query* Q_mdfe_seguro;
    db::Query* Q_PagamentoFrete;
    db::Query* Q_Totais;
    ui::DataSource* DS_Documentos;
    ui::DataSource* ds_Motorista;
    ui::DataSource* ds_ValePedagio;
    ui::DataSource* ds_Lacre;
    ui::DataSource* DS_mdfe_seguro;
    ui::DataSource* DS_PagamentoFrete;
    ui::DataSource* DS_Contratante;
    ui::DataSource* DS_MDfeCiot;
    ui::DataSource* DS_Percurso;

    // Fixed lookup lists.
    db::Query* Q_TipoEmitente;
    db::Query* Q_Modalidade;
    db::Query* Q_TipoTransportador;
    db::Query* Q_UnidadeMedida;
    db::Query* Q_UFInicial;
    db::Query* Q_UFFinal;
    db::Query* Q_TipoCarga;

    // The next manifest number of that emitter entity, series and species.
    qint64 GeraNumeroMdfe(const QString& vSerie, const QString& vEspecie, double vEntidade);

    void B_NovoClick() override;
    void pgcPrincipalChange();
    void pgcTransporteChange();
    void b_FecharClick();
    void edtEmitenteExit();
    void edtEmitenteKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnPesquisaEntidadeClick();
    void edtCodigoCategoriaExit();
    void edtCodigoCategoriaKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnPesquisaCategoriaClick();
    void btnIncluirRomaneioViagemClick() override;
    void carregaDadosEmitente();
    void ajustaEdicaoSituacao();
    // After a romaneio or trip inclusion and a group delete: the details and totals follow the
    // documents, and the manifest row is saved.
    void atualizaDetalhesTotais();
    void habilitaControles(QWidget* container, bool habilitado);

protected:
    void FormCreate();
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void FormDestroy();
    // The contracting party typed in its grid and not yet posted.
    bool detalhesPendentes() override;
    void gravaDetalhes() override;
    void cancelaDetalhes() override;

private:
    // What the documents page asks of the editor.
    db::DataSet& manifesto() override;
    // What the manifest asks of the editor.
    bool mostrando() const override { return isVisible(); }
    std::optional<QVariant> orgaoUfInicial() const override;
    std::optional<QVariant> orgaoUfFinal() const override;
    QWidget* controleProduto() const override;
    void gravaManifestoAntesDoDetalhe() override;
    QString mascaraCnpj() const override { return MASK_CNPJ; }
    void importaDadosCTe() override;
    void excluiRomaneio(const QVariant& sequencialRomaneio) override;
    void excluiViagem(const QVariant& idCteViagemPedido) override;

    QVariant idMdfe() const;
    db::Field& campo(const char* nome) const;
    void criaTopo();
    void criaPaginas();
    void criaDados();
    void abreEditorDaPagina(QWidget* pagina, QWidget* subPagina);

    mdfe::Manifesto& m_manifesto;
    // The two columns of "Dados".
    QGridLayout* m_dadosGerais = nullptr;
    QGridLayout* m_dadosCarga = nullptr;

    // This editor's document sub-forms; the module's globals point at those of the editor created
    // last. Two lists open at once each have an editor: each frees its own.
    std::unique_ptr<TF_MDFeDetalheDocCte> m_docCte;
    std::unique_ptr<TF_MDFeDetalheDocCt> m_docCt;
    std::unique_ptr<TF_MDFeDetalheDocNfe> m_docNfe;
};

extern QPointer<TF_MDFeDetalhe> F_MDFeDetalhe;
