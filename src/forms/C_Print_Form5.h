#pragma once

#include "forms/C_Global_Form5.h"

#include <QPointer>
#include <functional>

class QToolButton;

namespace db {
class DataSet;
class Query;
} // namespace db
namespace i18n {
class FormTranslation;
}
namespace report {
class PrintDialog;
class Report;
} // namespace report
namespace forms {
class FormKeys;
}

// The base of the print forms: "&Visualiza" and "&Imprime" run the descendant's handlers one
// click at a time, and the export routines write a report as PDF or a data set as a spreadsheet.
//
// Deriving: build the controls in the constructor (in clientArea()) and end it with your own
// FormCreate(). Override B_VisualizaClick and B_ImprimeClick (the sender tells which button was
// pressed); the base runs them through ExecutaVisualiza and ExecutaImprime. A descendant may also
// put other handlers into EventoVisualizaFilho and EventoImprimeFilho.
class TF_Print_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Exportar; // hidden
    QToolButton* B_Envia;    // hidden
    QToolButton* B_Sair;
    report::PrintDialog* PrintDialog1;
    i18n::FormTranslation* siLang_F_Print_Form5;

    // For descendants.
    QPointer<db::Query> MainTable;
    QPointer<report::Report> ppRelatorio;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    forms::FormKeys& formKeys() const { return *m_keys; }

    // Shows the report in a preview window of its own.
    void Preview(QObject* Sender, report::Report& Report);
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);
    // The data set's rows into a spreadsheet file, cells typed by the fields' kinds.
    void exportar_excel2(db::DataSet& Q_Registro, const QString& caminho);
    // The first NumeroTotalColunas fields (0: all) into a spreadsheet file, cells typed by the text
    // of each value.
    void exportar_excel(db::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    // The export dialog over the data set and the report.
    void exportar_relatorio(db::DataSet& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);
    // Opens the spreadsheet file with the desktop's program for it.
    void AbrePlanilha(const QString& arquivo);

    void ExecutaVisualiza();
    void ExecutaImprime();

    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick();

protected:
    void FormCreate();
    virtual void FormShow();
    virtual void FormKeyPress(QChar& Key);

    void showEvent(QShowEvent* event) override;

    std::function<void(QObject*)> EventoVisualizaFilho;
    std::function<void(QObject*)> EventoImprimeFilho;

private:
    bool BotaoClicado = false;
    forms::FormKeys* m_keys;
};
