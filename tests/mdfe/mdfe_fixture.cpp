/*
 * Builds the state the manifest tests share and gives them ways to drive and read the list. The
 * constructor loads the demo data, routes failures into `erros` and creates the search dialog.
 * `abreLista` then builds the form that `lista()` dereferences, so it has to run before the
 * helpers that touch the grid or the main table. Positions in `idsListados` double as grid row
 * numbers, which is how `marca` and `texto` turn an id into a row.
 */
#include "mdfe_fixture.h"

#include "forms/C_PesquisaGlobal5.h"
#include "forms/U_NumEdit.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "standin/erp/erp_database.h"
#include "support/fixture_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

MDFeTest::MDFeTest()
{
    erp::loadDemoData(database.connection());
    ui::setExceptionHandler([this](const std::exception& e) { erros << platform::messageOf(e); });
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
}

MDFeTest::~MDFeTest()
{
    // The list goes first, while the search dialog and the database member still exist. The
    // handler captured `this`, so it is cleared before the object is gone.
    m_lista.reset();
    delete F_PesquisaGlobal5.data();
    ui::setExceptionHandler({});
}

TF_MDFe& MDFeTest::abreLista()
{
    m_lista = std::make_unique<TF_MDFe>();
    // Set before `show()`, so the global is already valid for code that runs while the form
    // appears; `m_lista` keeps ownership.
    F_MDFe = m_lista.get();
    m_lista->show();
    m_lista->activateWindow();
    QApplication::setActiveWindow(m_lista.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_lista.get()));
    return *m_lista;
}

void MDFeTest::exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    database.exec(oracleSql, parametrosSql(valores));
}

QVariant MDFeTest::valor(const QString& oracleSql,
                         std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    const auto linhas = database.connection().select(oracleSql, parametrosSql(valores));
    // Only the first column of the first row is returned; no rows give a null QVariant, which
    // `toInt()` turns into 0.
    return linhas.rows.empty() ? QVariant() : linhas.rows.front().front();
}

QList<int> MDFeTest::idsListados()
{
    QList<int> ids;
    db::Query& tabela = *lista().MainTable;
    if (!tabela.active())
        return ids;
    const int coluna = tabela.fieldByName(QStringLiteral("ID_MDFE")).index();
    const int linhas = lista().grdMDFe->dataModel()->rowCount();
    for (int linha = 0; linha < linhas; ++linha)
        ids << tabela.rowValueAt(linha, coluna).toInt();
    return ids;
}

void MDFeTest::vaiPara(int idMdfe)
{
    ASSERT_TRUE(lista().MainTable->locate(QStringLiteral("ID_MDFE"), idMdfe)) << idMdfe;
}

void MDFeTest::digita(TNumEdit* edit, double codigo)
{
    edit->setFocus();
    edit->SetValue(codigo);
    // Leaving for another control runs the edit's exit handler.
    QWidget* outro = edit == lista().edtCTeEmbarcado ? static_cast<QWidget*>(lista().edtMDFe)
                                                     : static_cast<QWidget*>(lista().edtCTeEmbarcado);
    outro->setFocus();
    QApplication::processEvents();
}

bool MDFeTest::marca(int idMdfe, bool marcado)
{
    const QList<int> ids = idsListados();
    const int linha = int(ids.indexOf(idMdfe));
    EXPECT_GE(linha, 0) << idMdfe;
    ui::DataSetModel& modelo = *lista().grdMDFe->dataModel();
    const int coluna = modelo.columnNamed(QStringLiteral("DBTVSelecao"));
    return modelo.setData(modelo.index(linha, coluna), marcado ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
}

QString MDFeTest::texto(int idMdfe, const char* campo)
{
    db::Query& tabela = *lista().MainTable;
    const int linha = int(idsListados().indexOf(idMdfe));
    if (linha < 0)
        return {};
    const db::Field& f = tabela.fieldByName(QLatin1String(campo));
    return f.displayTextOf(tabela.rowValueAt(linha, f.index()));
}

QStringList MDFeTest::mensagens() const
{
    QStringList result;
    for (const auto& r : dialogs.records())
        result << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return result;
}

void MDFeTest::saiSemGravar(TF_MDFeDetalhe& ed, std::initializer_list<db::DataSet*> emEdicao)
{
    // Naming this list keeps its backing array alive for the loop. Data sets passed in replace
    // this default, so a caller has to list the manifest too if it is in edit.
    const std::initializer_list<db::DataSet*> manifesto{&this->manifesto()};
    for (db::DataSet* dados : emEdicao.size() > 0 ? emEdicao : manifesto)
        if (dados->inEditOrInsert())
            dados->cancel();
    ed.B_Sair->click();
}
