#include "forms/pesquisa_base.h"

#include "forms/form_keys.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

PesquisaBase::PesquisaBase(QWidget* parent, const QString& pesquisarCaption)
    : TF_Global_Form5(parent), Query(new db::Query(this)), DataSource1(new ui::DataSource(this, Query)),
      DBGrid1(new ui::DBGrid(clientArea())), PopupMenu1(new QMenu(this)), Panel1(new QFrame(clientArea())),
      m_keys(new forms::FormKeys(*this))
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(640, 420);
    Query->setObjectName(QStringLiteral("Query"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                         style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                              style()->standardIcon(QStyle::SP_DialogCancelButton));
    B_Tabela = addToolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString());
    setToolButtonVisible(B_Tabela, false);

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column takes the width the others leave, so no empty space sits beside the rows.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    QFont titles = DBGrid1->horizontalHeader()->font();
    titles.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titles);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = addMenuItem(PopupMenu1, "Pesquisar1", pesquisarCaption, QKeySequence(Qt::Key_F3));
    OK1 = addMenuItem(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = addMenuItem(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    m_keys->setPopupMenu(this, PopupMenu1);
    m_keys->setPopupMenu(DBGrid1, PopupMenu1);

    connect(B_OK, &QToolButton::clicked, this, &QDialog::accept);
    connect(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(Pesquisar1, &QAction::triggered, this, &PesquisaBase::Pesquisar1Click);
    connect(OK1, &QAction::triggered, B_OK, &QToolButton::click);
    connect(Cancela1, &QAction::triggered, B_Cancela, &QToolButton::click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, B_OK, &QToolButton::click);
    ui::connectGuarded(DBGrid1, &ui::DBGrid::titleClick, this,
                       [this](int, const QString& fieldName) { DBGrid1TitleClick(fieldName); });
}

QVariant PesquisaBase::resultValue() const
{
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw platform::Error(
            QStringLiteral("A pesquisa não tem a coluna %1 para devolver.").arg(ResultField));
    return Query->fields(ResultField - 1).value();
}

} // namespace forms
