#pragma once

#include "forms/C_Consult_Form5.h"

#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TF_Print_Form5;

namespace db {
class DataSet;
}
namespace report {
class Report;
}

// The export dialog: a path, a format ("Excel" or "PDF") and "&Salvar", which writes the data
// set's rows as a spreadsheet or the report as a PDF file.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel* lblCaminho;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QLabel* lblFormato;
    QComboBox* cxComboFormaExportar;

    QPointer<db::DataSet> Q_Registro;
    QPointer<report::Report> ppRelatorio;
    int NumeroTotalColunas = 0;

    void b_arquivoClick();
    void B_LocalizaClick() override;

protected:
    void FormCreate();
    void FormShow() override;
    void FormDestroy();

private:
    std::unique_ptr<TF_Print_Form5> m_printForm; // whose export routines the dialog runs
};
