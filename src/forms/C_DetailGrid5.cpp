/*
 * Runs a modal editor on one row of a data set handed over by the caller. An entry routine stores
 * the data set, starts an insert or an edit or leaves the row as it is, shows the form, and
 * cancels an edit still open when the form returns. Saving leaves the active control, ends open
 * grid cells, writes the detail rows and then posts and applies the record in one transaction.
 * Closing offers to save what is still pending. The read-only lock is applied while the form shows
 * and undone by the next insert or change entry.
 */
#include "forms/C_DetailGrid5.h"

#include "forms/enter_key_rule.h"
#include "forms/exit_handler.h"
#include "forms/form_keys.h"
#include "forms/ordena_titulo.h"
#include "forms/user_rights.h"
#include "frame/U_MERVA.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/i18n/form_translation.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

// The dialog's answers as callers of ExcluiRegistro pass them.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The read-only mode works on components of exactly these classes, as the forms know them: tool
// buttons, menu items and data-aware grids (descendant classes keep their own rules).
bool isExactly(const QObject* object, const char* className)
{
    // Compares names instead of casting: qobject_cast would also accept descendant classes, which
    // must not match here.
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent)
    : TF_Global_Form5(parent), PopupMenu1(new QMenu(this)), PopupMenu2(new QMenu(this)),
      siLang_F_DetailGrid5(new i18n::FormTranslation(this)), m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setWindowTitle(QStringLiteral("F_DetailGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    B_Novo = addToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Gravar e inserir um registro"),
                           style()->standardIcon(QStyle::SP_FileIcon));
    B_Grava = addToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                            QStringLiteral("Gravar e fechar a tela"),
                            style()->standardIcon(QStyle::SP_DialogSaveButton));
    B_Sair =
        addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                      style()->standardIcon(QStyle::SP_DialogCloseButton));
    setTrailingToolButton(B_Sair);

    using forms::addMenuItem;
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = addMenuItem(PopupMenu1, "Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 = addMenuItem(PopupMenu1, "Grava1", QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S));
    Sair1 = addMenuItem(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    // This menu uses Insert too, as Novo1 does above. Only PopupMenu1 is attached to the form
    // here; a descendant attaches this one to its detail grids.
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 =
        addMenuItem(PopupMenu2, "Adiciona1", QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    Modifica1 =
        addMenuItem(PopupMenu2, "Modifica1", QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return));
    Exclui1 = addMenuItem(PopupMenu2, "Exclui1", QStringLiteral("&Exclui"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_keys->setPopupMenu(this, PopupMenu1);
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });

    // The texts are Portuguese, Spanish and English, in the same order in both entries. IDS_0 is
    // asked by ExcluiRegistro and IDS_1 by FormClose.
    siLang_F_DetailGrid5->setObjectName(QStringLiteral("siLang_F_DetailGrid5"));
    siLang_F_DetailGrid5->addString(QStringLiteral("IDS_0"),
                                    {QStringLiteral("Deseja excluir registro?"),
                                     QStringLiteral("¿Desea eliminar el registro?"),
                                     QStringLiteral("Do you want to delete the record?")});
    siLang_F_DetailGrid5->addString(QStringLiteral("IDS_1"),
                                    {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                     QStringLiteral("Datos modificados. ¿Desea grabar el registro?"),
                                     QStringLiteral("Data changed. Do you want to save the record?")});

    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, &TF_DetailGrid5::B_NovoClick);
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_DetailGrid5::B_GravaClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_DetailGrid5::B_SairClick);
    ui::connectGuarded(Novo1, &QAction::triggered, this, &TF_DetailGrid5::Novo1Click);
    ui::connectGuarded(Grava1, &QAction::triggered, this, &TF_DetailGrid5::Grava1Click);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_DetailGrid5::Sair1Click);

    FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::FormCreate()
{
    // A harmless default that a descendant or caller replaces; gravaNaTransacao also accepts an
    // empty function.
    OnCommit = [](int) {};
    // The descendant's controls do not exist yet at this point. If nothing has the focus this
    // stays null, and FormShow then leaves the focus alone.
    FirstTabField = focusWidget();
}

// ------------------------------------------------------------------------------------------------
// Entry routines

void TF_DetailGrid5::NovoRegistro(db::DataSet& MTable)
{
    // Stored before the rights are read, because readRights takes the database name from this data
    // set. The restore then also clears SaveObjectsNow, so a new record is never shown locked.
    MainTable = &MTable;
    readRights();
    restoreSavedObjects();
    Novo();
    showAndCancelAfterwards();
}

void TF_DetailGrid5::AlteraRegistro(db::DataSet& MTable)
{
    MainTable = &MTable;
    readRights();
    // Everything an earlier read-only showing set aside comes back first, so that a second one
    // sets aside the real states and not the locked ones.
    restoreSavedObjects();
    // Must follow the restore, which resets this flag. With NO_Update set, FormActivate sees it
    // during the show and locks the form. The row goes into edit either way, and the cancel after
    // the modal run drops that edit.
    SaveObjectsNow = NO_Update;
    Altera();
    showAndCancelAfterwards();
}

void TF_DetailGrid5::ConsultaRegistro(db::DataSet& MTable)
{
    MainTable = &MTable;
    // The show handler loads what the record shows; an earlier read-only showing may have taken it.
    m_showHandlerOff = false;
    // The four states are kept because a descendant may already have disabled some of them;
    // switching all of them on afterwards would lose that.
    const bool grava = B_Grava->isEnabled();
    const bool novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled();
    const bool novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    // Makes FormClose return at once, so closing a consultation never asks about saving.
    m_consulting = true;
    // A scope guard, so the flag and the buttons come back even if showing the form throws.
    const auto restore = qScopeGuard([&] {
        m_consulting = false;
        B_Grava->setEnabled(grava);
        B_Novo->setEnabled(novo);
        Grava1->setEnabled(grava1);
        Novo1->setEnabled(novo1);
    });
    showAndCancelAfterwards();
}

void TF_DetailGrid5::ExcluiRegistro(db::DataSet& MTable, bool Pergunta, int Retorno)
{
    if (Pergunta) {
        const ui::Button answer = ui::messageDlg(ui::DialogKind::Confirmation, QString(),
                                                 siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")),
                                                 ui::Buttons(ui::Button::Yes) | ui::Button::No);
        // The answer replaces the Retorno passed in. ExecutaRegistro passes 0 with the question
        // on: Yes turns it into 6 and the row is deleted, while No gives 7 and the routine
        // returns.
        Retorno = answer == ui::Button::Yes ? kAnswerYes : kAnswerNo;
    }
    if (Retorno != kAnswerYes)
        return;
    MainTable = &MTable;
    // The form is not shown for a delete. If the database refuses it, Cancela drops the cached
    // removal, so the row returns to the caller's list.
    gravaNaTransacao([this] { MainTable->remove(); }, 1, [this] { Cancela(); });
}

void TF_DetailGrid5::ExecutaRegistro(AcaoRegistro acao, db::DataSet& MTable)
{
    // A closed data set counts as having no row, and is tested first so that isEmpty is asked only
    // of an open one.
    const bool semLinha = !MTable.active() || MTable.isEmpty();
    switch (acao) {
    case AcaoRegistro::Novo:
        NovoRegistro(MTable);
        break;
    case AcaoRegistro::Altera:
        if (!semLinha)
            AlteraRegistro(MTable);
        break;
    case AcaoRegistro::Exclui:
        if (!semLinha)
            ExcluiRegistro(MTable, true, 0);
        break;
    }
}

void TF_DetailGrid5::showAndCancelAfterwards()
{
    // Also runs when the modal run throws. After a save the row is already posted and nothing is
    // cancelled. The pointer is tested because the data set may have been destroyed while the form
    // was open.
    const auto cancel = qScopeGuard([this] {
        if (MainTable && MainTable->inEditOrInsert())
            MainTable->cancel();
    });
    ui::showModal(*this);
}

void TF_DetailGrid5::readRights()
{
    // The cast gives null for a data set that is not a query, and the rights are then read for the
    // shared database.
    const auto* query = qobject_cast<const db::Query*>(MainTable.data());
    const forms::UserRights rights =
        forms::readUserRights(query ? query->databaseName() : db::kSharedDatabaseName);
    NO_Insert = rights.NO_Insert;
    NO_Update = rights.NO_Update;
    NO_Delete = rights.NO_Delete;
}

// ------------------------------------------------------------------------------------------------
// Steps

db::DataSet& TF_DetailGrid5::mainTable() const
{
    // The steps below are public and may be called before an entry routine has run, or after the
    // data set is gone. This turns a null pointer into a readable error.
    if (!MainTable)
        throw platform::Error(
            QStringLiteral("Nenhum registro foi entregue ao formulário \"%1\".").arg(objectName()));
    return *MainTable;
}

db::Database& TF_DetailGrid5::database() const
{
    // The transaction has to run on the connection that holds the record: a query names its own,
    // and another data set falls back to the shared one.
    if (const auto* query = qobject_cast<const db::Query*>(&mainTable()))
        return query->database();
    if (db::Database* shared = db::Database::find(db::kSharedDatabaseName))
        return *shared;
    throw db::DbError(
        QStringLiteral("O banco de dados \"%1\" não está disponível.").arg(db::kSharedDatabaseName));
}

void TF_DetailGrid5::Novo()
{
    mainTable().insert();
}

void TF_DetailGrid5::Altera()
{
    mainTable().edit();
}

void TF_DetailGrid5::Grava()
{
    // If the save fails, Altera puts the row back into edit, so the form still on screen has an
    // editable record.
    gravaNaTransacao([this] { mainTable().post(); }, 0, [this] { Altera(); });
}

void TF_DetailGrid5::gravaNaTransacao(const std::function<void()>& muda, int operacao,
                                      const std::function<void()>& recupera)
{
    db::DataSet& table = mainTable();
    db::Transaction transacao(database(), db::Transaction::Nesting::Adopt);
    try {
        // The change reaches only the data set here; applyUpdates sends it to the database.
        // OnCommit follows so that it can work with the written row, and precedes the commit so
        // that its failure undoes the row as well.
        muda();
        table.applyUpdates();
        if (OnCommit)
            OnCommit(operacao);
        transacao.commit();
    } catch (...) {
        // Undone before the form goes back to the row, which then reads what is stored.
        transacao.rollback();
        try {
            recupera();
        } catch (...) {
            // The failure of the change is the one to report.
        }
        throw;
    }
    // Reached only after the database commit. On failure the rethrow skips it, so the pending
    // changes are not marked as saved.
    table.commitUpdates();
}

void TF_DetailGrid5::Cancela()
{
    mainTable().cancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit()
{
    // Another kind of control, or none, has no exit handler to run here, so nothing happens and
    // the focus stays where it is.
    auto* edit = qobject_cast<ui::DBEdit*>(m_keys->activeControl());
    if (!edit)
        return;
    const forms::ExitHandler handler = forms::onExit(edit);
    // Leaving writes the text to the field; the handler runs once, here, and not again on the way.
    forms::leaveActiveControl(*this, false);
    // Declared before the handler runs, so the focus returns even when the handler throws. The
    // handler may have disabled or hidden the edit, hence the tests, but it must not delete it.
    const auto refocus = qScopeGuard([edit] {
        if (edit->isEnabled() && edit->isVisible() && edit->focusPolicy() != Qt::NoFocus)
            edit->setFocus(Qt::OtherFocusReason);
    });
    if (handler)
        handler(edit);
}

// ------------------------------------------------------------------------------------------------
// Events

void TF_DetailGrid5::encerraEdicaoDasGrades()
{
    for (ui::DBGrid* grid : findChildren<ui::DBGrid*>())
        if (ownsComponent(grid))
            grid->commitOpenEditor();
}

// The order matters: the text in the active control, the open grid cells and the detail rows must
// be in place before the record is saved. An exception in a step skips the rest, so a failed save
// does not start a new row.
void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    encerraEdicaoDasGrades();
    gravaDetalhes();
    Grava();
    Novo();
    // The window is already visible, so no show event comes for the new row and the handler is
    // called by hand.
    if (!m_showHandlerOff)
        FormShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    encerraEdicaoDasGrades();
    gravaDetalhes();
    Grava();
    // Closing passes through FormClose, which asks about pending changes, so the save has to come
    // first. If it throws, the window stays open.
    close();
}

void TF_DetailGrid5::B_SairClick()
{
    close();
}

void TF_DetailGrid5::Novo1Click()
{
    // Goes through the button because click() does nothing on a disabled one, so the menu cannot
    // get round a lock on the button.
    B_Novo->click();
}

void TF_DetailGrid5::Grava1Click()
{
    B_Grava->click();
}

void TF_DetailGrid5::Sair1Click()
{
    B_Sair->click();
}

void TF_DetailGrid5::FormShow()
{
    // A descendant may hide or disable the field for some records; the focus then stays where Qt
    // put it.
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisible() &&
        FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    // From now on a show skips FormShow, until an entry routine turns it back on.
    m_showHandlerOff = true;
    SavedObjects.clear();
    for (QToolButton* button : findChildren<QToolButton*>()) {
        // A tab bar's scroll arrows are its own business.
        if (button == B_Sair || !isExactly(button, "QToolButton") || !ownsComponent(button) ||
            qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        // The state is recorded before the button is disabled; the other way round, the restore
        // would leave it disabled.
        saveObject(button, button->isEnabled(), false);
        button->setEnabled(false);
    }
    // One action can sit in several menus. Saved twice, its second entry would hold the disabled
    // state just set, and the restore, which runs in order, would end on that one.
    QSet<QAction*> seen;
    for (QMenu* menu : findChildren<QMenu*>()) {
        if (!ownsComponent(menu))
            continue;
        for (QAction* action : menu->actions()) {
            if (action == Sair1 || !isExactly(action, "QAction") || seen.contains(action))
                continue;
            seen.insert(action);
            saveObject(action, action->isEnabled(), false);
            action->setEnabled(false);
        }
    }
    for (ui::DBGrid* grid : findChildren<ui::DBGrid*>()) {
        if (!isExactly(grid, "ui::DBGrid") || !ownsComponent(grid))
            continue;
        // Grids stay enabled so that their rows can still be browsed; only typing is blocked. The
        // restore uses just the read-only value for them.
        saveObject(grid, grid->isEnabled(), grid->isReadOnly());
        grid->setReadOnly(true);
    }
    // The lock is taken once per entry; another pass would record the locked states as the real
    // ones.
    SaveObjectsNow = false;
}

void TF_DetailGrid5::FormClose(TCloseAction& Action)
{
    // A consultation saves nothing, and neither does a user without the right to change records.
    if (!MainTable || NO_Update || m_consulting)
        return;
    // The typed text must reach the record before the checks below, or a change in the field with
    // the focus would be lost without a question.
    if (MainTable->inEditOrInsert()) {
        ExecutaOnExit();
        // Text still being typed in any bound control (a memo too) is a change like any other.
        MainTable->updateRecord();
    }
    encerraEdicaoDasGrades();
    // Changes waiting in the cache or in the detail rows are enough to ask; the comparison of the
    // record itself is made only when there are none.
    const bool pending = (MainTable->cachedUpdates() && MainTable->updatesPending()) || detalhesPendentes();
    if (!pending && !VerificaRegistroAlterado(MainTable))
        return;
    switch (ui::messageDlg(ui::DialogKind::Confirmation, QString(),
                           siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")),
                           ui::Buttons(ui::Button::Yes) | ui::Button::No | ui::Button::Cancel)) {
    case ui::Button::Cancel:
        // closeEvent reads this value and ignores the event, so the window stays open with its
        // data untouched.
        Action = caNone;
        break;
    case ui::Button::Yes:
        // If one of these throws, closeEvent sees that FormClose did not finish and keeps the
        // window open, so the typed data is not lost.
        gravaDetalhes();
        Grava();
        break;
    default:
        // Details are dropped before the record, the same order as when saving.
        cancelaDetalhes();
        Cancela();
        break;
    }
}

void TF_DetailGrid5::FormKeyPress(QChar& Key)
{
    forms::EnterKeyRule(*this, m_keys->activeControl(), Key, forms::MemoEnter::Keeps);
}

void TF_DetailGrid5::CliqueTitulo(ui::DBGrid& Grid, int Column)
{
    forms::OrdenaPorTitulo(Grid, Column, forms::WhereMarker::WhenNoOrderBy);
}

void TF_DetailGrid5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The handlers must not run again then, as FormShow would move the user's focus.
    if (event->spontaneous())
        return;
    if (!m_showHandlerOff)
        ui::runGuarded([this] { FormShow(); });
    // The form is active as soon as it shows: the read-only lock comes after the show handler.
    ui::runGuarded([this] { FormActivate(); });
}

void TF_DetailGrid5::closeEvent(QCloseEvent* event)
{
    TCloseAction action = caHide;
    // Starts as true and is cleared only on the last line of the guarded block, so an error in
    // FormClose counts as a refusal to close.
    bool failed = true;
    ui::runGuarded([&] {
        FormClose(action);
        failed = false;
    });
    if (failed || action == caNone) {
        event->ignore();
        return;
    }
    TF_Global_Form5::closeEvent(event);
}

// ------------------------------------------------------------------------------------------------
// Read-only mode

void TF_DetailGrid5::saveObject(QObject* object, bool enabled, bool readOnly)
{
    SavedObjects.push_back(
        {object, QString::fromLatin1(object->metaObject()->className()), enabled, readOnly});
}

void TF_DetailGrid5::restoreSavedObjects()
{
    m_showHandlerOff = false;
    for (const TSavedObject& saved : SavedObjects) {
        // The pointer is null if the component was destroyed after the lock.
        QObject* object = saved.SavedObject;
        if (!object)
            continue;
        // Grids are tested first: they are widgets too, and the next branch would set their
        // enabled state and leave them read-only.
        if (auto* grid = qobject_cast<ui::DBGrid*>(object))
            grid->setReadOnly(saved.ReadOnly);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setEnabled(saved.Enabled);
        else if (auto* action = qobject_cast<QAction*>(object))
            action->setEnabled(saved.Enabled);
    }
    SavedObjects.clear();
    SaveObjectsNow = false;
}

// Climbs the parents until it meets this form or another dialog. A button in this form's tool bar
// reaches the form and gives true; a grid inside an embedded dialog meets that dialog first and
// gives false.
bool TF_DetailGrid5::ownsComponent(const QObject* object) const
{
    // Components of another form inside this one (a sub-form) are that form's.
    for (const QObject* p = object->parent(); p; p = p->parent()) {
        if (p == this)
            return true;
        if (qobject_cast<const QDialog*>(p))
            return false;
    }
    return false;
}
