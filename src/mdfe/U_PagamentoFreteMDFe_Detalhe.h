#pragma once

#include "forms/C_DetailGrid5.h"

#include <QDate>

class QTabWidget;
class QToolButton;
namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBText;
} // namespace ui

// One freight payment of the manifest, edited through the manifest editor's DS_PagamentoFrete. It
// refuses to close while the stored components do not add up to the contract value or, for an
// instalment payment, while there is no instalment or the instalments and the advance do not.
class TF_PagamentoFreteMDFe_Detalhe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_PagamentoFreteMDFe_Detalhe(ui::DataSource* DS_PagamentoFrete, QWidget* parent = nullptr);
    ~TF_PagamentoFreteMDFe_Detalhe() override;

    ui::DBEdit* DBEResponsavel;
    QToolButton* B_Entidade;
    ui::DBText* DBTEntidade;
    ui::DBLookupComboBox* DBLK_TipoPagamento;
    ui::DBEdit* DBEValorFrete;
    ui::DBEdit* DBECNPJ;
    ui::DBEdit* DBEBanco;
    QToolButton* B_Banco;
    ui::DBText* DBT_Banco;
    ui::DBEdit* DBEAgencia;
    ui::DBEdit* DBEDigito;
    ui::DBEdit* DBEChavePix;
    ui::DBEdit* DBEValorContrato;
    ui::DBEdit* DBEVALORADIANTAMENTO;
    ui::DBCheckBox* DBCHK_TranspAltoDesempenho;
    ui::DBCheckBox* DBCkB_AntecipaAdiantamento;
    ui::DBLookupComboBox* DBLK_AntecipacaoParcela;
    QTabWidget* pgcDetalhes;
    QWidget* tabComponentes;
    QWidget* tabParcelas;
    ui::DBGrid* grdComponentes;
    ui::DBGrid* grdParcelas;
    db::Query* Q_TipoPagamento;
    db::Query* QR_AntecipacaoParcela;
    db::Query* Q_ComponentesPagFrete;
    db::Query* Q_InformacoesPagPrazo;
    ui::DataSource* DS_ComponentesPagFrete;
    ui::DataSource* DS_InformacoesPagPrazo;

    QToolButton* B_AddComponente;
    QToolButton* B_ModComponente;
    QToolButton* B_ExcComponente;
    QToolButton* B_AddParcela;
    QToolButton* B_ModParcela;
    QToolButton* B_ExcParcela;

    void B_EntidadeClick();
    void DBEResponsavelExit();
    // Close-up and exit of the payment type.
    void DBLK_TipoPagamentoExit();
    void DBEVALORADIANTAMENTOExit();
    void B_BancoClick();
    void DBEBancoExit();
    void DBEAgenciaExit();
    void DBEDigitoExit();
    void DBECNPJExit();
    void habilitaCNPJIPEF(bool habilitado);
    void habilitaDadosBancarios(bool habilitado);
    // Only an advance can be anticipated: without one the box is unticked and locked.
    void habilitaAntecipaAdiantamento(bool habilitado);

    bool validaVencimentoParcela(const QDate& vencimento, const QVariant& idParcela,
                                 const QVariant& idPagamento);
    bool validaTotalComponentes(double valorContrato, const QVariant& idPagamento);
    bool validaParcelaPrazo(const QVariant& tipoPagamento, const QVariant& idPagamento);
    bool validaTotalParcelas(double adiantamento, double valorContrato, const QVariant& tipoPagamento,
                             const QVariant& idPagamento);

protected:
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    void editaItem(db::Query& itens, AcaoRegistro acao, bool componente);
    void itemAfterInsert(db::DataSet& ds, bool componente);
    void componenteBeforePost(db::DataSet& ds);
    void parcelaBeforePost(db::DataSet& ds);
    void excluiParcelas();
    QVariant idPagamento() const;
    bool adiantamentoInformado() const;
};

// One component of a freight payment's contract value; the type "99" takes a description.
class TF_DetalhesComponentePagFrete : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DetalhesComponentePagFrete(ui::DataSource* DS_ComponentesPagFrete, QWidget* parent = nullptr);
    ~TF_DetalhesComponentePagFrete() override;

    ui::DBLookupComboBox* DBLK_Tipo;
    ui::DBEdit* DBEValorComponente;
    ui::DBEdit* DBEDescricao;
    db::Query* Q_Tipo;

protected:
    void FormShow() override;

private:
    void tipoEscolhido();
};

// One instalment of a freight payment.
class TF_DetalhesInfoPagPrazo : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_DetalhesInfoPagPrazo(ui::DataSource* DS_InformacoesPagPrazo, QWidget* parent = nullptr);
    ~TF_DetalhesInfoPagPrazo() override;

    ui::DBDateEdit* DBDE_Vencimento;
    ui::DBEdit* DBEValorContrato;
};
