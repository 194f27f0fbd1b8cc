#pragma once

#include "mdfe/mdfe_form_documento.h"

// One paper CT row of the manifest's documents, typed by hand through the editor's DS_Documentos.
class TF_MDFeDetalheDocCt : public mdfe::FormDocumento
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
    void FormShow() override;
};

extern QPointer<TF_MDFeDetalheDocCt> F_MDFeDetalheDocCt;
