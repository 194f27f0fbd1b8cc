#pragma once

#include "forms/C_Global_Form5.h"
#include "platform/db/params.h"

#include <vector>

class QFrame;
class QToolButton;

namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBComboBox;
class DBEdit;
} // namespace ui
namespace forms {
class DBCtrlGrid;
namespace filtro {
struct Condicoes;
}
} // namespace forms

// The criteria filter of the list screens: rows of connector, column, operator and values that
// become the WHERE part of the list's query, tried on a test query before the list takes it.
//
//   TF_FiltroGlobal2 filtro(this);
//   filtro.Filtro(*MainTable); // shows the dialog; filtro.OK: the list was filtered
//
// The rows live in Q_Criterio (cached, never written to the database); a caller that keeps them
// between runs copies them in before Filtro and out after it.
class TF_FiltroGlobal2 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);

    db::Query* Q_Criterio;
    ui::DataSource* DS_Criterio;
    db::Query* QryTeste;

    QFrame* Panel2;
    QWidget* DBNavigator1; // its buttons: nbInsert, nbDelete
    QToolButton* nbInsert;
    QToolButton* nbDelete;
    forms::DBCtrlGrid* DBCtrlGrid1;
    ui::DBComboBox* DBComboBox3; // CONECTOR
    ui::DBComboBox* DBComboBox1; // CAMPO
    ui::DBComboBox* DBComboBox2; // OPERADOR
    ui::DBEdit* DBEdit1;         // VALOR1
    ui::DBEdit* DBEdit2;         // VALOR2
    QToolButton* B_OK;
    QToolButton* B_Cancela;

    bool OK = false; // the last Filtro rewrote and reopened the list

    // Runs the dialog on the list's query. On OK the rows' WHERE part replaces the query's own
    // (its ORDER BY part stays last) once a test query with it opens; otherwise nothing changes.
    void Filtro(db::Query& MTable);

    void Q_CriterioAfterInsert();
    void DBComboBox2Change();

private:
    void ajustaEdicaoValores();
    void aplicaFiltro(db::Query& MTable, const QStringList& copia);
    // The failure of the text as a trial query that reads no row; empty when it runs.
    QString testaCriterio(const QStringList& texto, const forms::filtro::Condicoes& condicoes);
    void atribuiParametros(db::Params& destino, const forms::filtro::Condicoes& condicoes) const;

    QString CampoDefault;
    std::vector<db::Param> ParametersValues;
};

namespace forms {
// The criteria query of the filter and of the lists that keep criteria: the text columns
// CONECTOR (2), CAMPO (30), OPERADOR (15), VALOR1 (40) and VALOR2 (40), opened empty, rows only
// in its cache.
void preparaQueryCriterio(db::Query& query);
// Replaces the rows of `destino` with copies of the rows of `origem`, field by field by position.
void copiaCriterios(db::DataSet& origem, db::DataSet& destino);
} // namespace forms
