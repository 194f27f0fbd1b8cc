#pragma once

#include "forms/C_DetailGrid5.h"
#include "platform/ui/data_source.h"

#include <QPointer>

class QToolButton;
namespace ui {
class DataSource;
class DBEdit;
class DBText;
} // namespace ui

// One paper CT row of the manifest's documents, typed by hand through the editor's DS_Documentos.
class TF_MDFeDetalheDocCt : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheDocCt(ui::DataSource* DS_Documentos, QWidget* parent = nullptr);
    ~TF_MDFeDetalheDocCt() override;

    ui::DBEdit* edtMunicipio;
    QToolButton* btnMunicipio;
    ui::DBText* txtMunicipio;
    ui::DBEdit* edtNumero;
    ui::DBEdit* edtSerie;
    ui::DBEdit* edtDataEmissao;
    ui::DBEdit* edtValorTotal;
    ui::DBEdit* edtPesoBruto;
    ui::DBEdit* edtDestinatario;
    QToolButton* btnDestinatario;
    ui::DBText* txtDestinatario;

    void btnMunicipioClick();
    void edtMunicipioExit();
    void btnDestinatarioClick();
    void edtDestinatarioExit();

protected:
    void FormCreate();
    void FormShow() override;

private:
    db::DataSet& documento() const;

    QPointer<ui::DataSource> m_documentos;
};

extern QPointer<TF_MDFeDetalheDocCt> F_MDFeDetalheDocCt;
