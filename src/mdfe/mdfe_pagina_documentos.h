#pragma once

#include "mdfe/mdfe_editor.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;
class QTabBar;
class QToolButton;
class TF_DetailGrid5;
class TF_MDFeDetalheDocCte;
class TF_MDFeDetalheDocCt;
class TF_MDFeDetalheDocNfe;
namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace mdfe {

// The page "Documentos" of the manifest editor: the documents the manifest carries, one kind per
// tab, added, changed and deleted through the document sub-forms, with the checks that every
// document row passes before it is posted.
class PaginaDocumentos : public QWidget
{
    Q_OBJECT
public:
    // Document kinds of the tabs, in tab order.
    enum Aba { AbaCTe = 0, AbaCTPapel = 1, AbaNFe = 2 };

    // `documentos` is the manifest's Q_Documentos.
    PaginaDocumentos(EditorDocumentos& editor, db::Query& documentos, QWidget* parent = nullptr);
    ~PaginaDocumentos() override;

    QTabBar* tbcDocumentos;
    ui::DBGrid* grdDocumentos;
    QLabel* lblTotaisDocumentos;
    QWidget* pnlBotoesDoc;
    QToolButton* btnInserirDoc;
    QToolButton* btnAlterarDoc;
    QToolButton* btnExcluirDoc;
    QToolButton* btnIncluirRomaneioViagem;
    db::Query* Q_Documentos;
    ui::DataSource* DS_Documentos;

    // Unloading municipality of the last document posted; default of the next new one.
    double ultimoMunicipio = 0;

    void setSubForms(TF_MDFeDetalheDocCte* cte, TF_MDFeDetalheDocCt* ct, TF_MDFeDetalheDocNfe* nfe);

    // MODELO_TIPO of the current tab.
    int modeloTipo() const;
    // Whether the grid column of that name shows on the current tab.
    bool colunaVisivel(const QString& nome) const;

    void configuraGridDocumentos();
    void tbcDocumentosChange();
    void btnInserirDocClick();
    void btnAlterarDocClick();
    void btnExcluirDocClick();
    void btnIncluirRomaneioViagemClick();
    void grdDocumentosDBTableView1DblClick();
    void Q_DocumentosAfterInsert(db::DataSet& DataSet);
    void Q_DocumentosAfterOpen(db::DataSet& DataSet);
    void Q_DocumentosBeforePost(db::DataSet& DataSet);

private:
    void configuraColunas();
    TF_DetailGrid5& subForm() const;
    void verificaDuplicidade(db::DataSet& documento);
    void atualizaTotais();

    EditorDocumentos& m_editor;
    QPointer<TF_MDFeDetalheDocCte> m_cte;
    QPointer<TF_MDFeDetalheDocCt> m_ct;
    QPointer<TF_MDFeDetalheDocNfe> m_nfe;
};

} // namespace mdfe
