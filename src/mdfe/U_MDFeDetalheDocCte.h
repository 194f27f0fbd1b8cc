#pragma once

#include "mdfe/mdfe_form_documento.h"

namespace ui {
class DBCheckBox;
}

// One CT-e row of the manifest's documents, edited through the editor's DS_Documentos: linked to a
// CT-e of the database (chosen by id or found by its access key) or typed by hand.
class TF_MDFeDetalheDocCte : public mdfe::FormDocumento
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheDocCte(ui::DataSource* DS_Documentos, QWidget* parent = nullptr);
    ~TF_MDFeDetalheDocCte() override;

    ui::DBCheckBox* chkInformarCTe;
    ui::DBEdit* edtCTe;
    QToolButton* btnCTe;
    ui::DBText* txtSerie;
    ui::DBText* txtDataEmissao;
    ui::DBText* txtRazaoTomador;
    ui::DBEdit* edtChaveAcesso;
    ui::DBEdit* edtMunicipio;
    QToolButton* btnMunicipio;
    ui::DBText* txtMunicipio;
    ui::DBEdit* edtDestinatario;
    QToolButton* btnDestinatario;
    ui::DBText* txtDestinatario;

    // Fills the row from the CT-e with that id (other than 0) or that access key. A cancelled or
    // denied CT-e is refused.
    void buscaInformacoesCTe(double cte, const QString& chave);

    void chkInformarCTeClick();
    void btnCTeClick();
    void edtCTeExit();
    void edtChaveAcessoExit();
    void btnMunicipioClick();
    void edtMunicipioExit();
    void btnDestinatarioClick();
    void edtDestinatarioExit();

protected:
    void FormShow() override;
    void ajustaVinculo() override { chkInformarCTeClick(); }
};

extern QPointer<TF_MDFeDetalheDocCte> F_MDFeDetalheDocCte;
