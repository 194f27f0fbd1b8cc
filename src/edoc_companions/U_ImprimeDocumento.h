#pragma once

#include "forms/C_Print_Form5.h"

#include <QPointer>
#include <QString>
#include <memory>

class ImpressaoModelos;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace db {
class Params;
class Query;
} // namespace db

// The template printing form ("Impressão de Documentos"): the user picks a document template his
// document groups allow (MERVA.MODELO_DOCUMENTO), fills in its parameters in the controls built
// from the template's parameter rows, and previews or prints it. Text documents (DOCX, ODT) are
// merged here and shown or printed through the office program (impressao_modelos.h).
// ImprimeDocumentoSemTela and VisualizaDocumentoSemTela do the same with given values, unseen.
class TF_ImprimeDocumento : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_ImprimeDocumento(QWidget* parent = nullptr);
    ~TF_ImprimeDocumento() override;

    QLineEdit* edtDocumento;
    QToolButton* btnDocumento;
    QLabel* lblDocumento;
    QGroupBox* gbParametros;
    db::Query* qryParametros;
    db::Query* Q_Reports;

    QString NovoDocumento;
    QString AntigoDocumento;
    QString DiretorioTemp;

    // Prints (or, with Sender the form's B_Visualiza, previews) template ID with the values of
    // Params given to the parameter controls of the same names.
    void ImprimeDocumentoSemTela(double ID, const db::Params& Params, QObject* Sender);
    void VisualizaDocumentoSemTela(double ID, const db::Params& Params, QObject* Sender);

    // Handlers.
    void btnDocumentoClick();
    void edtDocumentoEnter();
    void edtDocumentoChange();
    void edtDocumentoExit();
    void gbParametrosEnter();
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void FormClose();

    // The parameter controls.
    void CriaParametros(double id);
    void LimpaParametros();
    void AplicaParametros(double id);
    QString BuscaSQLParametro(double id, const QString& nome);
    void PesquisaParametroClick(QObject* Sender);
    void PesquisaListaClick(QObject* Sender);
    void ParametroExit(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double idDigitado() const;
    void CriaConsultasModelo(double id);
    void VisualizaModelo(double id);
    void ImprimeModelo(double id);
    QStringList AbreModelo(double id);
    void escreverListas();
    QWidget* controle(const QString& nome) const;

    std::unique_ptr<ImpressaoModelos> m_modelos;
};

extern QPointer<TF_ImprimeDocumento> F_ImprimeDocumento;
