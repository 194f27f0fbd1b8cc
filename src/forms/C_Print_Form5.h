#pragma once

#include "forms/print_form.h"

#include <QPointer>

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

// The base of the print forms of the current generation (see forms::PrintForm): besides preview
// and print, the export routines write a report as PDF or a data set as a spreadsheet.
class TF_Print_Form5 : public forms::PrintForm
{
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    QToolButton* B_Exportar; // hidden
    QToolButton* B_Envia;    // hidden
    report::PrintDialog* PrintDialog1;
    i18n::FormTranslation* siLang_F_Print_Form5;

    // For descendants.
    QPointer<db::Query> MainTable;
    QPointer<report::Report> ppRelatorio;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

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
};
