/*
 * Shows the records of one query as a list, with a tool bar and a popup menu that lead to the same
 * handlers. Each show reopens the criteria query, reads the user's rights, opens the main query
 * and sets the buttons; the query's own events set them again after an open, a post or a delete.
 * The filter dialog works on a copy of the criteria, which comes back only when it is accepted.
 * Closing the window closes the criteria query, while the main query stays open until the form is
 * destroyed.
 */
#include "forms/C_EntryGrid5.h"

#include "forms/C_FiltroGlobal2.h"
#include "forms/U_Listagem5.h"
#include "forms/enter_key_rule.h"
#include "forms/filtro_sql.h"
#include "forms/form_keys.h"
#include "forms/ordena_titulo.h"
#include "forms/user_rights.h"
#include "platform/db/query.h"
#include "platform/i18n/form_translation.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QHBoxLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// DS_MainTable is built from MainTable, and members are initialised in the order of their
// declaration, so MainTable must stay declared before it.
TF_EntryGrid5::TF_EntryGrid5(QWidget* parent)
    : TF_Global_Form5(parent), Template_Panel1(new QFrame(this)), PopupMenu1(new QMenu(this)),
      MainTable(new db::Query(this)), DS_MainTable(new ui::DataSource(this, MainTable)),
      Q_Criterio_Filtro2(new db::Query(this)), siLang_F_EntryGrid5(new i18n::FormTranslation(this)),
      m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("F_EntryGrid5"));
    setWindowTitle(QStringLiteral("EntryGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(800, 500);

    Template_Panel1->setObjectName(QStringLiteral("Template_Panel1"));
    // The layout hands back the item it held the tool bar in: ours to delete.
    delete layout()->replaceWidget(Panel_ToolBar, Template_Panel1);
    // The tool bar's panel moves inside the new frame, which takes its old place in the form's
    // layout.
    auto* faixa = new QVBoxLayout(Template_Panel1);
    faixa->setContentsMargins(0, 0, 0, 0);
    faixa->addWidget(Panel_ToolBar);

    const auto botao = [this](const char* nome, const QString& texto, const QString& dica,
                              QStyle::StandardPixmap icone) {
        return addToolButton(QLatin1String(nome), texto, dica, style()->standardIcon(icone));
    };
    B_Novo = botao("B_Novo", QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"),
                   QStyle::SP_FileIcon);
    B_Altera = botao("B_Altera", QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"),
                     QStyle::SP_FileDialogDetailedView);
    B_Exclui = botao("B_Exclui", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"),
                     QStyle::SP_TrashIcon);
    B_Localiza = botao("B_Localiza", QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"),
                       QStyle::SP_BrowserReload);
    B_Pesquisa_Principal = botao("B_Pesquisa_Principal", QStringLiteral("&Pesquisa"),
                                 QStringLiteral("Localiza um registro"), QStyle::SP_FileDialogContentsView);
    // This button also gets no connection below: a form that shows it has to connect it.
    setToolButtonVisible(B_Pesquisa_Principal, false);
    B_Filtro = botao("B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"),
                     QStyle::SP_FileDialogListView);
    B_Print = botao("B_Print", QStringLiteral("&Imprime"), QStringLiteral("Imprime relatório de conferência"),
                    QStyle::SP_DialogSaveButton);
    B_Sair = botao("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                   QStyle::SP_DialogCloseButton);
    setTrailingToolButton(B_Sair);

    // At the strip's right end, beside the tool bar: the buttons keep their places when it shows.
    lblFiltroAtivo = new QLabel(QStringLiteral("Filtro ativo (Ctrl+F): para limpar, exclua os critérios e confirme"),
                                Panel_ToolBar);
    lblFiltroAtivo->setObjectName(QStringLiteral("lblFiltroAtivo"));
    // palette() gives a copy, so the new colour counts only once it is set back on the label.
    QPalette vermelho = lblFiltroAtivo->palette();
    vermelho.setColor(QPalette::WindowText, Qt::darkRed);
    lblFiltroAtivo->setPalette(vermelho);
    lblFiltroAtivo->setContentsMargins(8, 0, 8, 0);
    lblFiltroAtivo->hide();
    if (auto* faixaBotoes = qobject_cast<QVBoxLayout*>(Panel_ToolBar->layout())) {
        // The position is read before the tool bar is taken out, so the new row lands in the same
        // place: a bar at index 0 gives a row at index 0. Removing a widget from a layout does not
        // delete it.
        const int posicao = faixaBotoes->indexOf(ToolBar1);
        faixaBotoes->removeWidget(ToolBar1);
        auto* linha = new QHBoxLayout;
        linha->setContentsMargins(0, 0, 0, 0);
        // The stretch of 1 gives the spare width to the tool bar and leaves the label its natural
        // size at the right.
        linha->addWidget(ToolBar1, 1);
        linha->addWidget(lblFiltroAtivo);
        faixaBotoes->insertLayout(posicao, linha);
    }

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* nome, const QString& texto, const QKeySequence& atalho) {
        return forms::addMenuItem(PopupMenu1, nome, texto, atalho);
    };
    Novo1 = item("Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Altera1 = item("Altera1", QStringLiteral("&Altera"), QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = item("Exclui1", QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Filtro1 = item("Filtro1", QStringLiteral("&Filtro"), QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    Sair1 = item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::ALT | Qt::Key_F4));
    m_keys->setPopupMenu(this, PopupMenu1);
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });

    MainTable->setObjectName(QStringLiteral("MainTable"));
    // Posted changes wait in the query's cache until applyUpdates, which the record editor calls
    // inside its transaction.
    MainTable->setCachedUpdates(true);
    DS_MainTable->setObjectName(QStringLiteral("DS_MainTable"));
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    forms::preparaQueryCriterio(*Q_Criterio_Filtro2);
    siLang_F_EntryGrid5->setObjectName(QStringLiteral("siLang_F_EntryGrid5"));
    siLang_F_EntryGrid5->addString(
        QStringLiteral("IDS_0"),
        {QStringLiteral("Listagem "), QStringLiteral("Listado "), QStringLiteral("Listing ")});

    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, &TF_EntryGrid5::B_NovoClick);
    ui::connectGuarded(B_Altera, &QToolButton::clicked, this, &TF_EntryGrid5::B_AlteraClick);
    ui::connectGuarded(B_Exclui, &QToolButton::clicked, this, &TF_EntryGrid5::B_ExcluiClick);
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_EntryGrid5::B_LocalizaClick);
    ui::connectGuarded(B_Filtro, &QToolButton::clicked, this, &TF_EntryGrid5::B_FiltroClick);
    ui::connectGuarded(B_Print, &QToolButton::clicked, this, &TF_EntryGrid5::B_PrintClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_EntryGrid5::B_SairClick);
    ui::connectGuarded(Novo1, &QAction::triggered, this, &TF_EntryGrid5::Novo1Click);
    ui::connectGuarded(Altera1, &QAction::triggered, this, &TF_EntryGrid5::Altera1Click);
    ui::connectGuarded(Exclui1, &QAction::triggered, this, &TF_EntryGrid5::Exclui1Click);
    ui::connectGuarded(Filtro1, &QAction::triggered, this, &TF_EntryGrid5::Filtro1Click);
    ui::connectGuarded(Imprime1, &QAction::triggered, this, &TF_EntryGrid5::Imprime1Click);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_EntryGrid5::Sair1Click);

    FormCreate();
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    // Closes the query while this object's members still exist; the query itself is a child of the
    // form and is deleted later by QObject.
    FormDestroy();
}

void TF_EntryGrid5::FormCreate()
{
    // These functions keep the buttons in step with the rows. A descendant that assigns its own
    // must refresh the buttons there too.
    MainTable->afterOpen = [this](db::DataSet&) { MainTableAfterOpen(); };
    MainTable->afterPost = [this](db::DataSet&) { MainTableAfterPost(); };
    MainTable->afterDelete = [this](db::DataSet&) { MainTableAfterDelete(); };
}

void TF_EntryGrid5::FormShow()
{
    // Closed first so that opening reads the stored criteria again when the form is shown a second
    // time.
    Q_Criterio_Filtro2->close();
    Q_Criterio_Filtro2->open();
    // Lets the window paint itself before the main query opens, which can take a while.
    QCoreApplication::processEvents();

    // Read before the main query opens, because its after-open event already uses these flags to
    // set the buttons.
    const forms::UserRights direitos = forms::readUserRights();
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;

    MainTable->open();
    // Called again so that the buttons follow the rights just read, even if the query was already
    // open.
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose()
{
    // Only the criteria are closed; the list keeps its rows while the form is hidden.
    Q_Criterio_Filtro2->close();
}

void TF_EntryGrid5::FormDestroy()
{
    MainTable->close();
}

void TF_EntryGrid5::FormKeyPress(QChar& Key)
{
    // 27 is the Escape character. The key is cleared before the form closes and the method
    // returns, so the Enter rule below never sees it.
    if (Key == QChar(27)) {
        // Esc leaves through the menu's "&Sair", like Alt+F4.
        Key = QChar();
        Sair1Click();
        return;
    }
    forms::EnterKeyRule(*this, m_keys->activeControl(), Key, forms::MemoEnter::MovesOn);
}

void TF_EntryGrid5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // Restoring a minimised window sends a spontaneous event, which must not reopen the queries.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TF_EntryGrid5::closeEvent(QCloseEvent* event)
{
    // A failure here does not stop the closing, since the base handler is called in either case.
    ui::runGuarded([this] { FormClose(); });
    TF_Global_Form5::closeEvent(event);
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->setEnabled(!NO_Insert);
    // With full rights and an empty list, B_Novo is enabled while B_Altera, B_Exclui and B_Print
    // are disabled. The first inserted row enables them through the after-post event.
    const bool temRegistro = MainTable->active() && !MainTable->isEmpty();
    // A hidden button keeps its state.
    if (toolButtonVisible(B_Altera))
        B_Altera->setEnabled(temRegistro);
    if (toolButtonVisible(B_Exclui))
        B_Exclui->setEnabled(temRegistro && !NO_Delete);
    if (toolButtonVisible(B_Print))
        B_Print->setEnabled(temRegistro);
    // Without update rights "&Altera" stays: the record editor opens read-only.
    Novo1->setEnabled(B_Novo->isEnabled());
    // The menu handlers call the button handlers directly and not through click(), so a disabled
    // button alone would not stop them: the items must carry the same state.
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::MainTableAfterOpen()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterPost()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterDelete()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::B_LocalizaClick()
{
    // Leaving the control being edited runs its exit handler before the search.
    if (QWidget* controle = focusWidget())
        controle->clearFocus();
}

void TF_EntryGrid5::B_FiltroClick()
{
    // The dialog is deleted on each way out, including the early return and an exception.
    const auto filtro = std::make_unique<TF_FiltroGlobal2>(this);
    F_FiltroGlobal2 = filtro.get();
    // The dialog starts from the criteria in force, but edits its own copy.
    forms::copiaCriterios(*Q_Criterio_Filtro2, *filtro->Q_Criterio);
    // The columns are offered under the titles the list's grid gives them.
    QList<std::pair<QString, QString>> titulos;
    // Columns without a title and tick columns are left out. Without a grid the list stays empty.
    if (Grid)
        for (const ui::DataSetModel::ColumnDef& coluna : Grid->dataModel()->columns())
            if (!coluna.title.isEmpty() && !coluna.tick)
                titulos.append({coluna.fieldName, coluna.title});
    filtro->Filtro(*MainTable, titulos);
    // Leaving without OK drops the copy, so the form's criteria and the label stay as they were.
    if (!filtro->OK)
        return;
    forms::copiaCriterios(*filtro->Q_Criterio, *Q_Criterio_Filtro2);
    // Accepting with at least one criterion shows the label; accepting after removing them all
    // hides it.
    mostraFiltroAtivo(!Q_Criterio_Filtro2->isEmpty());
}

void TF_EntryGrid5::mostraFiltroAtivo(bool ativo)
{
    m_filtroAtivo = ativo;
    lblFiltroAtivo->setVisible(ativo);
}

void TF_EntryGrid5::B_PrintClick()
{
    // The report is built from the grid, so a form that has none prints nothing.
    if (!Grid)
        return;
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(Grid);
    // The translated text ends in a space that separates it from the title: in Portuguese, a
    // window titled "Clientes" gives "Listagem Clientes".
    listagem.QRLabel1.Caption = siLang_F_EntryGrid5->text(QStringLiteral("IDS_0")) + windowTitle();
    listagem.Preview(this);
}

void TF_EntryGrid5::B_SairClick()
{
    // Both the menu item and the Escape key end here, so leaving always passes through closeEvent.
    close();
}

void TF_EntryGrid5::Novo1Click()
{
    B_NovoClick();
}

void TF_EntryGrid5::Altera1Click()
{
    B_AlteraClick();
}

void TF_EntryGrid5::Exclui1Click()
{
    B_ExcluiClick();
}

void TF_EntryGrid5::Filtro1Click()
{
    B_FiltroClick();
}

void TF_EntryGrid5::Imprime1Click()
{
    B_PrintClick();
}

void TF_EntryGrid5::Sair1Click()
{
    B_SairClick();
}

void TF_EntryGrid5::CliqueTitulo(ui::DBGrid& grid, int column)
{
    forms::OrdenaPorTitulo(grid, column, forms::WhereMarker::WhenMissing);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid& pGrid, int column)
{
    // Uses the same marker rule as CliqueTitulo; only the extra argument differs.
    forms::OrdenaPorTitulo(pGrid, column, forms::WhereMarker::WhenMissing, true);
}
