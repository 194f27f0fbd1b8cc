#pragma once

#include "forms/C_Global_Form5.h"
#include "platform/db/params.h"

#include <QHash>
#include <memory>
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
struct PosicaoCriterio;
} // namespace filtro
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
    ~TF_FiltroGlobal2() override;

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
    // The column list offers the columns the user sees, under their titles (`titulos`: field name
    // and title, in the list's order); without titles it offers every field by its name. The rows
    // keep the field names.
    void Filtro(db::Query& MTable, const QList<std::pair<QString, QString>>& titulos = {});

    void Q_CriterioAfterInsert();
    void DBComboBox2Change();
    // "&OK": the rows are checked and tried while the dialog stays open; a row that cannot be
    // used is pointed at, with its message, and nothing typed is lost.
    void B_OKClick();

private:
    struct FiltroPronto;
    void ajustaEdicaoValores();
    bool preparaFiltro();
    void aponta(const forms::filtro::PosicaoCriterio& onde);
    void aplicaFiltro(db::Query& MTable);
    // The failure of the text as a trial query that reads no row; empty when it runs.
    QString testaCriterio(const QStringList& texto, const forms::filtro::Condicoes& condicoes);
    void atribuiParametros(db::Params& destino, const forms::filtro::Condicoes& condicoes) const;

    QString CampoDefault;
    std::vector<db::Param> ParametersValues;
    db::Query* m_tabela = nullptr; // the list's query while the dialog runs on it
    std::unique_ptr<FiltroPronto> m_pronto;
};

namespace forms {
// The criteria query of the filter and of the lists that keep criteria: the text columns
// CONECTOR (2), CAMPO (30), OPERADOR (15), VALOR1 (40) and VALOR2 (40), opened empty, rows only
// in its cache.
void preparaQueryCriterio(db::Query& query);
// Replaces the rows of `destino` with copies of the rows of `origem`, field by field by position.
void copiaCriterios(db::DataSet& origem, db::DataSet& destino);
} // namespace forms
