#pragma once

#include "forms/C_Form5.h"
#include "platform/report/table_report.h"

class QLabel;
class QTableView;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DataSetModel;
} // namespace ui

// The accounting inconsistencies that a failed online posting left, listed for the user, with a
// printed report.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    db::Query* Q_Inconsistencia;
    ui::DataSource* DS_Inconsistencia;
    QTableView* cxGrid1;
    QLabel* cxGrid1Total; // the grid's footer: "Total:" and the number of rows
    QToolButton* B_Imprime;
    report::TableReport Relatorio; // over the rows of Q_Inconsistencia

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void B_ImprimeClick();
    void RelatorioBeforePrint();

protected:
    void FormCreate();
    void FormShow() override;

private:
    void atualizaTotal();

    ui::DataSetModel* m_model;
};
