#pragma once

#include "forms/C_DetailGrid5.h"

#include <QPointer>

namespace db {
class Query;
}
namespace ui {
class DBEdit;
}

// The manifest editor: the modal window in which one manifest of the list's MainTable is typed.
// The list creates the one instance and opens it through NovoRegistro, AlteraRegistro and
// ExcluiRegistro with its MainTable. Its pages are still to come: the client area is empty.
class TF_MDFeDetalhe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalhe(QWidget* parent = nullptr);
    ~TF_MDFeDetalhe() override;

    // Read by the list's save checks while the editor shows: the chosen loading and unloading
    // states (CODIGO_ORGAO_SEFAZ of the current rows) and the predominant product's edit. None
    // until the pages that own them exist.
    db::Query* Q_UFInicial = nullptr;
    db::Query* Q_UFFinal = nullptr;
    ui::DBEdit* edtProdutoPredominante = nullptr;

protected:
    void FormCreate();
};

extern QPointer<TF_MDFeDetalhe> F_MDFeDetalhe;
