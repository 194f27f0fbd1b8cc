#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QGridLayout;
class QGroupBox;
class QToolButton;
class QWidget;
class TF_MDFeDetalheLacre;
namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class DBText;
} // namespace ui

namespace mdfe {

class EditorDocumentos;
class Manifesto;

// The general data of the manifest editor's pages "Dados", "Totais" and "Observações": the
// predominant product with its fiscal classification and GTIN, the loading and unloading postal
// codes, the document totals and the seals. All fields but the seals belong to the manifest row.
class PaginaDados : public QObject
{
    Q_OBJECT
public:
    struct Dados
    {
        ui::DataSource* manifesto;
        Manifesto* objeto; // the manifest whose totals the page shows
        db::Query* lacre;
        ui::DataSource* dsLacre;
        db::Query* totais;
        db::Query* unidadeMedida;
        db::Query* modalidade;
        db::Query* tipoEmitente;
        db::Query* tipoTransportador;
        db::Query* tipoCarga;
        TF_MDFeDetalheLacre* formLacre;
    };
    struct Paginas
    {
        QGridLayout* dados;      // the left column of "Dados": the manifest's kind, below its number
        QGridLayout* dadosCarga; // the right column: postal codes, cargo and product, below the UFs
        QWidget* paginaDados;
        QWidget* pnlCEPCarregamento; // holds lcbUfInicial
        QGridLayout* totais;         // the grid of "Totais", holding the cargo value and weight
        QWidget* paginaTotais;
        QWidget* paginaObservacao;
    };

    PaginaDados(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                QObject* parent = nullptr);
    ~PaginaDados() override;

    ui::DBLookupComboBox* lcbModalidade;
    ui::DBText* txtModoEmissao;
    ui::DBLookupComboBox* lcbTipoEmitente;
    ui::DBLookupComboBox* DBLookupComboBoxtipo;
    ui::DBEdit* edtCEPInicial;
    QToolButton* btnCEP_INICIAL;
    ui::DBEdit* edtCEPFinal;
    QToolButton* btnCEPFinal;
    ui::DBLookupComboBox* cbxTipoCarga;
    ui::DBEdit* edtProdutoPredominante;
    QToolButton* btnProdutoPredominante;
    ui::DBEdit* edtProdutoPredominanteDesc;
    ui::DBEdit* edtClassificacaoFiscal;
    QToolButton* btnClassificacaoFiscal;
    ui::DBText* txtClassificacao;
    ui::DBText* txtNCM;
    ui::DBEdit* edtGTIN;

    QWidget* pnlTotais;
    ui::DBText* txtQtdeCTe;
    ui::DBText* txtQtdeCt;
    ui::DBText* txtQtdeNfe;
    ui::DBText* txtQtdeNf;
    ui::DBLookupComboBox* lcbUnMedida;
    QGroupBox* grpLacres;
    ui::DBGrid* grdLacres;
    QToolButton* btnIncluirLacre;
    QToolButton* btnExcluiLacre;

    ui::DBMemo* mmObservacoesGerais;
    ui::DBMemo* mmInformacoesFisco;

    void edtProdutoPredominanteExit();
    void btnProdutoPredominanteClick();
    void edtClassificacaoFiscalExit();
    void btnClassificacaoFiscalClick();
    void edtCEPInicialExit();
    void edtCEPFinalExit();
    void btnCEP_INICIALClick();
    void btnCEPFinalClick();
    void habilitaDadosProduto(bool editavel);
    // Showing "Totais": the counts follow the documents; value and weight only when still 0.
    void mostraTotais(const QVariant& idMdfe);
    // After inclusions and group deletes: counts, value and weight all follow the documents.
    void atualizaDetalhesTotais(const QVariant& idMdfe);
    void Q_TotaisAfterOpen(db::DataSet& DataSet);
    void btnIncluirLacreClick();
    void btnExcluiLacreClick();

private:
    db::DataSet& manifesto() const;
    void preencheClassificacao(const QVariant& chave, const QString& coluna);
    void verificaCep(const char* campo);
    void pesquisaCep(ui::DBEdit* edit, const char* campoUf);

    EditorDocumentos& m_editor;
    Dados m_dados;
};

} // namespace mdfe
