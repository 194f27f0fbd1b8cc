#pragma once

#include "platform/db/params.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;
class TF_MDFeDetalheMotorista;
class TF_MDFeDetalheValePedagio;
namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBEdit;
class DBGrid;
class DBText;
} // namespace ui

namespace mdfe {

class EditorDocumentos;

// The sub-pages "Veículo" (vehicle slots, RNTRC, drivers, CIOT) and "Vale Pedágio" of the manifest
// editor's page "Transporte". A vehicle appears in one slot only, only a tractor unit takes
// trailers (its linked equipment fills them), and choosing another main vehicle replaces the
// drivers by the vehicle's registered driver.
class PaginaTransporte : public QObject
{
    Q_OBJECT
public:
    struct Dados
    {
        ui::DataSource* manifesto;
        db::Query* motorista;
        ui::DataSource* dsMotorista;
        db::Query* valePedagio;
        ui::DataSource* dsValePedagio;
        db::Query* ciot;
        ui::DataSource* dsCiot;
    };
    struct Paginas
    {
        QWidget* veiculo; // holds the slots above the driver and CIOT sub-pages
        QWidget* motorista;
        QWidget* ciot;
        QWidget* valePedagio;
    };

    PaginaTransporte(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                     QObject* parent = nullptr);
    ~PaginaTransporte() override;

    // Slot 1 is the main vehicle, slots 2 to 4 the trailers; index 0 to 3.
    std::array<ui::DBEdit*, 4> edtVeiculos{};
    std::array<QToolButton*, 4> btnVeiculos{};
    std::array<QLabel*, 4> lblPlacas{};
    std::array<QLabel*, 4> lblRenavans{};
    std::array<QLabel*, 4> lblPropietarios{};
    ui::DBEdit* edtVeiculo;
    QToolButton* btnVeiculo;
    ui::DBText* txtVeiculo;
    QLabel* txtRNTRC;
    QLabel* lblRNTRCVeiculo;
    QWidget* pnlTopMot;
    ui::DBEdit* DBEditRNTRC;

    ui::DBGrid* grdMotorista;
    QToolButton* btnInserirMot;
    QToolButton* btnAlterarMotorista;
    QToolButton* btnExcluiMot;
    ui::DBGrid* cxGrid2Ciot;
    QWidget* Panel3;
    QToolButton* SpeedButton6; // "Inclui CIOT": adds a CIOT row
    QToolButton* SpeedButton5; // "Exclui CIOT": deletes the current CIOT row
    ui::DBGrid* grdValePedagio;
    QToolButton* btnInserirVale;
    QToolButton* btnAlteraVale;
    QToolButton* btnExcluiVale;

    db::Query* Q_BuscaVeiculo;

    // The main vehicle's code when its edit was entered (or the editor shown, or the drivers
    // replaced).
    double veiculoOld = 0;

    void setMascaras(const QString& cnpj, const QString& cpf);

    void edtVeiculoEnter();
    void edtVeiculoExit();
    // Trailer slots: n is 2, 3 or 4.
    void edtReboqueExit(int n);
    void btnVeiculoClick(int n);
    // Builds the comma list of the vehicle codes in the slots other than n; "0" when none.
    db::Params veiculosInformados(int n) const;

    void btnInserirMotClick();
    void btnAlterarMotoristaClick();
    void btnExcluiMotClick();
    // CIOT: add a row (SpeedButton6), delete the current one (SpeedButton5); a new manifest is
    // saved first.
    void SpeedButton6Click();
    void SpeedButton5Click();
    void btnInserirValeClick();
    void btnAlteraValeClick();
    void btnExcluiValeClick();

    void Q_MotoristaBeforePost(db::DataSet& DataSet);
    void Q_MotoristaAfterOpen(db::DataSet& DataSet);
    void Q_MDfeCiotAfterOpen(db::DataSet& DataSet);
    void Q_ValePedagioAfterOpen(db::DataSet& DataSet);

private:
    db::DataSet& manifesto() const;
    bool buscaVeiculo(const QVariant& codigo);
    void limpaSlot(int n, bool codigoTambem);
    void mostraRotulos(int n, bool visivel);
    // The main vehicle's RNTRC and its caption, the caption only beside a value.
    void exibeRntrcVeiculo(const QString& rntrc);
    void habilitaReboques(bool habilitado);
    void preencheReboquesVinculados();
    void substituiMotoristas();
    bool veiculoPrincipalMudou(bool comValorGravado) const;

    EditorDocumentos& m_editor;
    Dados m_dados;
    QString m_mascaraCnpj;
    QString m_mascaraCpf;
    std::unique_ptr<TF_MDFeDetalheMotorista> m_motorista;
    std::unique_ptr<TF_MDFeDetalheValePedagio> m_valePedagio;
};

} // namespace mdfe
