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
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace forms {

namespace {
constexpr int kLarguraPropria = 640;
// The widest a column grows to show a long value, as the grids do.
constexpr int kColunaMaisLarga = 420;
} // namespace

PesquisaBase::PesquisaBase(QWidget* parent, const QString& pesquisarCaption)
    : TF_Global_Form5(parent), Query(new db::Query(this)), DataSource1(new ui::DataSource(this, Query)),
      DBGrid1(new ui::DBGrid(clientArea())), PopupMenu1(new QMenu(this)), Panel1(new QFrame(clientArea())),
      m_keys(new forms::FormKeys(*this))
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(kLarguraPropria, 420);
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
    // Columns start narrow and widen to their titles and values: a short code takes no more room
    // than it needs, so that the long ones fit.
    DBGrid1->horizontalHeader()->setDefaultSectionSize(DBGrid1->horizontalHeader()->minimumSectionSize());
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

void PesquisaBase::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // Once laid out, the grid knows the rows it shows and so the widths of their values.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &PesquisaBase::ajustaLarguraAsColunas, Qt::QueuedConnection);
}

void PesquisaBase::ajustaLarguraAsColunas()
{
    QHeaderView* titulos = DBGrid1->horizontalHeader();
    const int ultima = titulos->logicalIndex(titulos->count() - 1);
    int colunas = 0;
    for (int c = 0; c < titulos->count(); ++c) {
        if (DBGrid1->isColumnHidden(c))
            continue;
        const int valores = std::min(static_cast<QAbstractItemView*>(DBGrid1)->sizeHintForColumn(c), kColunaMaisLarga);
        const int precisa = std::max(titulos->sectionSizeHint(c), valores);
        // A column keeps the width it has (never narrower than its need); the last one stretches
        // over what the others leave, so only its need counts.
        colunas += c == ultima ? precisa : std::max(DBGrid1->columnWidth(c), precisa);
    }
    const QMargins margens = clientArea()->layout()->contentsMargins();
    const int emVolta = margens.left() + margens.right() + 2 * DBGrid1->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1) + 4;
    const QScreen* tela = screen();
    const int maxima = tela ? tela->availableGeometry().width() - 40 : kLarguraPropria;
    const int largura = std::clamp(colunas + emVolta, kLarguraPropria, std::max(maxima, kLarguraPropria));
    if (largura != width())
        resize(largura, height());
}

QVariant PesquisaBase::resultValue() const
{
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw platform::Error(
            QStringLiteral("A pesquisa não tem a coluna %1 para devolver.").arg(ResultField));
    return Query->fields(ResultField - 1).value();
}

} // namespace forms
