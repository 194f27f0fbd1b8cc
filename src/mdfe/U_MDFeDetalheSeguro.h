#pragma once

#include "forms/C_DetailGrid5.h"

#include <QPointer>

class QGroupBox;
class QToolButton;
namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
} // namespace ui

// One insurance policy of the manifest (the editor's DS_mdfe_seguro) with its endorsements, which
// are written as soon as they are posted or deleted and whose numbers go into the manifest's
// complementary information.
class TF_MDFeDetalheSeguro : public TF_DetailGrid5
{
    Q_OBJECT
public:
    TF_MDFeDetalheSeguro(ui::DataSource* DS_mdfe_seguro, ui::DataSource* manifesto,
                         QWidget* parent = nullptr);
    ~TF_MDFeDetalheSeguro() override;

    ui::DBLookupComboBox* lcbResponsavelSeguro;
    ui::DBEdit* edtSeguradora;
    ui::DBEdit* edtNumeroApolice;
    ui::DBEdit* DBEditcnpjresp;
    ui::DBEdit* edtCnpjSeguradora;
    QGroupBox* grpAverbacao;
    ui::DBGrid* cxGridAverbacao;
    QToolButton* btnIncluirAverbacao;
    QToolButton* btnExcluirAverbacao;
    db::Query* Q_Responsavel;
    db::Query* Q_Averbacao;
    ui::DataSource* DS_Averbacao;

    void btnIncluirAverbacaoClick();
    void btnExcluirAverbacaoClick();
    void Q_AverbacaoAfterInsert(db::DataSet& DataSet);
    void Q_AverbacaoBeforePost(db::DataSet& DataSet);
    void Q_AverbacaoAfterPost(db::DataSet& DataSet);

protected:
    void FormShow() override;
    void B_GravaClick() override;

private:
    db::DataSet& apolice() const;
    void reabreAverbacoes();

    QPointer<ui::DataSource> m_apolice;
    QPointer<ui::DataSource> m_manifesto;
};
