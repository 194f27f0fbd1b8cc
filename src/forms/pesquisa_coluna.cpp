#include "forms/pesquisa_coluna.h"

#include "forms/form_keys.h"
#include "forms/wait_cursor.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

namespace forms {

void pesquisaIndisponivel()
{
    throw platform::Error(QStringLiteral("A pesquisa do módulo não está disponível."));
}


namespace {

bool isRowid(const QString& name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

} // namespace

PesquisaPorColuna::PesquisaPorColuna(QWidget* parent, const Estilo& estilo)
    : PesquisaBase(parent, estilo.pesquisarCaption), Word_Search(new QLineEdit(Panel1)),
      ComboBox1(new QComboBox(Panel1)), ComboBox2(new QComboBox(Panel1)),
      RadioMaiuscula(new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1)),
      RadioMinuscula(new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1)),
      RadioIdentico(new QRadioButton(QStringLiteral("&Idêntico"), Panel1)), PopupMenu2(new QMenu(this)),
      m_estilo(estilo)
{
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(estilo.operadores);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    RadioMaiuscula->setChecked(true);

    auto* layout = new QGridLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(new QLabel(QStringLiteral("Pesquisar por:"), Panel1), 0, 0);
    layout->addWidget(Word_Search, 0, 1, 1, 3);
    layout->addWidget(ComboBox1, 1, 0, 1, 2);
    layout->addWidget(ComboBox2, 1, 2, 1, 2);
    layout->addWidget(RadioMaiuscula, 2, 1);
    layout->addWidget(RadioMinuscula, 2, 2);
    layout->addWidget(RadioIdentico, 2, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    layout->setColumnStretch(3, 1);

    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 =
        addMenuItem(PopupMenu2, "Localizar1", estilo.localizar1Caption, QKeySequence(Qt::Key_Return));
    formKeys().setPopupMenu(estilo.menuDoPainel ? static_cast<QWidget*>(Panel1) : Word_Search, PopupMenu2);
    ui::connectGuarded(Localizar1, &QAction::triggered, this, &PesquisaPorColuna::Localizar1Click);

    if (estilo.ocultaRowid)
        connect(DBGrid1->dataModel(), &QAbstractItemModel::modelReset, this,
                &PesquisaPorColuna::ocultaColunasRowid);
}

void PesquisaPorColuna::ocultaColunasRowid()
{
    for (int column = 0; column < DBGrid1->dataModel()->columnCount(); ++column)
        DBGrid1->setColumnHidden(column, isRowid(DBGrid1->dataModel()->fieldNameAt(column)));
}

QVariant PesquisaPorColuna::abre(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style, const QString& OrderField, const db::Params& Params)
{
    this->ResultField = ResultField;
    Query->close();
    QStringList sql{QStringLiteral("SELECT * FROM (")};
    sql << SQL.split(QLatin1Char('\n'));
    sql << QStringLiteral(")") << pesquisa::kMarcaWhere << pesquisa::kMarcaOrderBy;
    if (!OrderField.trimmed().isEmpty())
        sql << QStringLiteral("ORDER BY ") + pesquisa::entreAspas(OrderField.trimmed());
    Query->setSql(sql);
    for (const db::Param& p : Params)
        Query->paramByName(p.name()).setValue(p.value());
    // No rows stay open between uses, however the dialog ends.
    const auto fecha = qScopeGuard([this] { Query->close(); });
    Query->open();

    const bool panel = Style == pgWordSearch;
    Panel1->setVisible(panel);
    setToolButtonVisible(searchButton(), panel);
    Pesquisar1->setEnabled(panel);
    if (panel) {
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (m_estilo.ocultaRowid) {
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (isRowid(ComboBox1->itemText(i)))
                    ComboBox1->removeItem(i);
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        // One dialog serves every search: a word typed for another one does not belong here.
        Word_Search->clear();
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }

    if (ui::showModal(*this) != QDialog::Accepted)
        return QVariant();
    return resultValue();
}

pesquisa::Caixa PesquisaPorColuna::caixa() const
{
    if (RadioMinuscula->isChecked())
        return pesquisa::Caixa::Minusculas;
    if (RadioIdentico->isChecked())
        return pesquisa::Caixa::Identico;
    return pesquisa::Caixa::Maiusculas;
}

void PesquisaPorColuna::pesquisa()
{
    WaitCursor wait;
    const pesquisa::Condicao condicao = pesquisa::montaCondicao(
        ComboBox1->currentText(), ComboBox2->currentText(), caixa(), Word_Search->text());
    QStringList sql = Query->sql();
    pesquisa::aplicaCondicao(sql, condicao.linha);
    Query->close();
    Query->setSql(sql);
    Query->paramByName(pesquisa::kParametro).setAsString(condicao.valor);
    Query->open();

    if (!m_estilo.escolheLinhaUnica)
        return;
    if (Query->recordCount() == 1) {
        B_OK->click();
    } else if (Query->recordCount() > 1) {
        Query->first();
        throw platform::Abort();
    }
}

void PesquisaPorColuna::ordenaPor(const QString& fieldName)
{
    WaitCursor wait;
    QStringList sql = Query->sql();
    pesquisa::aplicaOrdem(sql, fieldName);
    Query->close();
    Query->setSql(sql); // the search value stays bound
    Query->open();
}

void PesquisaPorColuna::Pesquisar1Click()
{
    searchButton()->click();
}

void PesquisaPorColuna::Localizar1Click()
{
    searchClick();
    DBGrid1->setFocus();
}

} // namespace forms
