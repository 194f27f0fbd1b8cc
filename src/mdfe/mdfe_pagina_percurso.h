#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;
class TF_MDFeDetalheSeguro;
namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace mdfe {

class EditorDocumentos;

// The sub-pages "Percurso", "Contratante" and "Seguro" of the manifest editor's page "Transporte":
// the states crossed (written as soon as added), the contracting parties typed in their grid (checked
// and written at each post) and the insurance policies, edited in the insurance sub-form.
class PaginaPercurso : public QObject
{
    Q_OBJECT
public:
    struct Dados
    {
        db::Query* percurso;
        ui::DataSource* dsPercurso;
        db::Query* contratante;
        ui::DataSource* dsContratante;
        db::Query* seguro;
        ui::DataSource* dsSeguro;
        TF_MDFeDetalheSeguro* formSeguro;
        // Makes "Transporte" and its sub-page "Contratante" the active pages.
        std::function<void()> mostraContratante;
    };
    struct Paginas
    {
        QWidget* percurso;
        QWidget* contratante;
        QWidget* seguro;
    };

    PaginaPercurso(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                   QObject* parent = nullptr);
    ~PaginaPercurso() override;

    ui::DBGrid* grdPercurso;
    QToolButton* btnIncluirPercurso;
    QToolButton* btnExcluirPercurso;
    QWidget* Panel1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton1;
    ui::DBGrid* cxGridContratante;
    QWidget* Panel2;
    QToolButton* SpeedButton4;
    QToolButton* btnalteraseguro;
    QToolButton* SpeedButton3;
    ui::DBGrid* cxGrid1;

    void setMascaras(const QString& cnpj, const QString& cpf);

    void btnIncluirPercursoClick();
    void btnExcluirPercursoClick();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void btnalteraseguroClick();
    void SpeedButton3Click();

    void Q_ContratanteBeforePost(db::DataSet& DataSet);
    void Q_ContratanteAfterOpen(db::DataSet& DataSet);
    void Q_mdfe_seguroBeforePost(db::DataSet& DataSet);
    void Q_mdfe_seguroAfterOpen(db::DataSet& DataSet);

private:
    void gravaManifestoNovo();
    void incluiPercurso(db::Query& percurso);

    EditorDocumentos& m_editor;
    Dados m_dados;
    QString m_mascaraCnpj;
    QString m_mascaraCpf;
};

} // namespace mdfe
