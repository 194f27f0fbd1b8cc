#pragma once

#include "mdfe/mdfe_form_documento.h"

class QButtonGroup;
class QGroupBox;
namespace ui {
class DBCheckBox;
}

// One NF-e row of the manifest's documents, edited through the editor's DS_Documentos: linked to an
// outgoing or incoming note of the database, or typed by hand.
class TF_MDFeDetalheDocNfe : public mdfe::FormDocumento
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheDocNfe(ui::DataSource* DS_Documentos, QWidget* parent = nullptr);
    ~TF_MDFeDetalheDocNfe() override;

    ui::DBCheckBox* chkInformarNFe;
    ui::DBEdit* edtNFe;
    QToolButton* btnNFe;
    // "NFe Saída" (index 0) or "NFe Entrada" (index 1).
    QGroupBox* rdgTipoNF;
    ui::DBText* txtSerie;
    ui::DBText* txtDataEmissao;
    ui::DBText* txtRazaoTomador;
    ui::DBEdit* edtChaveAcesso;
    ui::DBEdit* edtMunicipioDescarregamento;
    QToolButton* btnMunicipioDescarregamento;
    ui::DBText* txtMunicipioDescarregamento;
    ui::DBEdit* edtMunicipioCarregamento;
    QToolButton* btnMunicipioCarregamento;
    ui::DBText* txtMunicipioCarregamento;
    ui::DBEdit* edtValorTotal;
    ui::DBEdit* edtPesoBruto;
    ui::DBEdit* edtDestinatario;
    QToolButton* btnDestinatario;
    ui::DBText* txtDestinatario;

    int rdgTipoNFItemIndex() const;
    void setRdgTipoNFItemIndex(int index);

    // Fills the row from the note with that access key or that id (other than 0).
    void buscaInformacoesNFe(const QString& chave, double nfe);

    void chkInformarNFeClick();
    void btnNFeClick();
    void edtNFeExit();
    void edtChaveAcessoExit();
    void btnMunicipioDescarregamentoClick();
    void edtMunicipioDescarregamentoExit();
    void btnMunicipioCarregamentoClick();
    void edtMunicipioCarregamentoExit();
    void btnDestinatarioClick();
    void edtDestinatarioExit();

protected:
    void FormShow() override;
    void ajustaVinculo() override { chkInformarNFeClick(); }

private:
    QString condicaoTipo() const;

    QButtonGroup* m_tipoNF;
};

extern QPointer<TF_MDFeDetalheDocNfe> F_MDFeDetalheDocNfe;
