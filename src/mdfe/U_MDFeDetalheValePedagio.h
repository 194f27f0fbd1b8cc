/*
 * Declares the toll voucher form, whose edits and combos are bound to a data source owned by the
 * caller, while its two lookup queries belong to the form.
 */
#pragma once

#include "forms/C_DetailGrid5.h"

#include <QPointer>

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBEdit;
class DBLookupComboBox;
} // namespace ui

// One toll voucher of the manifest, edited through the editor's ds_ValePedagio.
class TF_MDFeDetalheValePedagio : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheValePedagio(ui::DataSource* ds_ValePedagio, QWidget* parent = nullptr);
    ~TF_MDFeDetalheValePedagio() override;

    ui::DBEdit* edtCnpjFornecedor;
    ui::DBEdit* edtNumeroComprovante;
    ui::DBEdit* edtCnpjResponsavelPagamento;
    ui::DBEdit* DBEditValor;
    ui::DBLookupComboBox* lcbTipo;
    ui::DBLookupComboBox* lcbCombinacaoVeicular;
    // Lookup lists behind lcbTipo and lcbCombinacaoVeicular, closed until FormShow.
    db::Query* Q_ViewTipo;
    db::Query* Q_ViewCombinacaoVeicular;

protected:
    void FormShow() override;
};
