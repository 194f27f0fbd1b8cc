// The routines of U_MERVA that show or change something on screen: control states, grid export,
// library registration, the CT-e permission and the warning box of the shared routines.
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/grid_sheet.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/xls_writer.h"
#include "platform/desktop/xlsx_writer.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>
#include <typeinfo>

namespace {

// Each value stands for the Qt base class that setReadOnly casts to, not for the look of the
// control: ui::DBDateEdit counts as Edit because it is handled as a QLineEdit, while ui::DateEdit
// is handled as a QDateEdit. A class added to a group in inputKind must derive from that group's
// base, or the cast is undefined.
enum class InputKind { Edit, Memo, Combo, DateEdit };

// Exact classes only: a descendant (a numeric edit, say) keeps its own rules.
std::optional<InputKind> inputKind(const QWidget& control)
{
    // typeid of a reference to a polymorphic object gives its run-time class, which is what makes
    // the comparisons below exact. A plain QComboBox matches none of them and ends in nullopt.
    const std::type_info& type = typeid(control);
    if (type == typeid(QLineEdit) || type == typeid(ui::DBEdit) || type == typeid(ui::DBDateEdit))
        return InputKind::Edit;
    if (type == typeid(QPlainTextEdit) || type == typeid(ui::DBMemo))
        return InputKind::Memo;
    if (type == typeid(ui::DBComboBox) || type == typeid(ui::DBLookupComboBox))
        return InputKind::Combo;
    if (type == typeid(QDateEdit) || type == typeid(ui::DateEdit))
        return InputKind::DateEdit;
    return std::nullopt;
}

// A combo box has no read-only state of its own: while locked, this child swallows the mouse,
// the wheel and every key except those that move the focus.
class ComboLock : public QObject
{
public:
    explicit ComboLock(QComboBox* combo) : QObject(combo)
    {
        // setComboLocked keeps no pointer to the lock; this name is how it finds the lock again.
        setObjectName(name());
        combo->installEventFilter(this);
    }
    static QString name() { return QStringLiteral("readOnlyLock"); }

protected:
    // Returning true ends the event here, so the combo never sees it; false lets it through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Tab and Shift+Tab must pass or the keyboard user could not leave a locked combo.
            // Arrow keys are swallowed too, since they would change the selection.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

// The presence of the child is the locked state, so repeated calls are harmless: a second lock
// adds no second filter, and unlocking an unlocked combo deletes nothing. Deleting the lock also
// removes its event filter.
void setComboLocked(QComboBox& combo, bool locked)
{
    // ComboLock has no Q_OBJECT, so it is looked up as a QObject by name and then cast; the cast
    // gives null for another child that happens to bear the name.
    auto* lock =
        dynamic_cast<ComboLock*>(combo.findChild<QObject*>(ComboLock::name(), Qt::FindDirectChildrenOnly));
    if (locked && !lock)
        new ComboLock(&combo); // owned by the combo
    else if (!locked && lock)
        delete lock;
    // An editable combo's text field is a separate widget whose mouse events do not pass the
    // filter on the combo, so it is locked by itself. A combo that is not editable has no such
    // field and gives null.
    if (QLineEdit* editor = combo.lineEdit())
        editor->setReadOnly(locked);
    combo.setProperty("readOnly", locked);
}

// The casts are unchecked: kind must be the one inputKind returned for this same control.
void setReadOnly(QWidget& control, InputKind kind, bool readOnly)
{
    switch (kind) {
    case InputKind::Edit:
        static_cast<QLineEdit&>(control).setReadOnly(readOnly);
        break;
    case InputKind::Memo:
        static_cast<QPlainTextEdit&>(control).setReadOnly(readOnly);
        break;
    case InputKind::Combo:
        setComboLocked(static_cast<QComboBox&>(control), readOnly);
        break;
    case InputKind::DateEdit:
        static_cast<QDateEdit&>(control).setReadOnly(readOnly);
        break;
    }
}

// Changes only the Tab bit and leaves the other ways of taking the focus. Qt::StrongFocus is 11;
// without TabFocus (1) it becomes 10, so a click still focuses the control, and switching on again
// restores 11.
void setTabStop(QWidget& control, bool on)
{
    const int policy = control.focusPolicy();
    control.setFocusPolicy(Qt::FocusPolicy(on ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}

// Read from the application's palette at each call, so a field locked after a change of palette
// gets the new colour.
QColor menuColour()
{
    return QApplication::palette("QMenu").color(QPalette::Window);
}

// The file names of the PDF merge component that the installation copies and registers.
const QString pdfServerLibrary = QStringLiteral("PDFSplitMerge.DLL");
const QString pdfKitLibrary = QStringLiteral("pdfkit.dll");

} // namespace

// A null pointer or an unknown class returns before anything is changed, colour included. For a
// known class the read-only state, the Tab stop and the background are set together, so that they
// cannot disagree.
void AjustaEdicaoCampo(QWidget* controle, bool editavel)
{
    if (!controle)
        return;
    const std::optional<InputKind> kind = inputKind(*controle);
    if (!kind)
        return;
    // Only ever enables: locking relies on read-only and leaves a disabled control disabled.
    if (editavel)
        controle->setEnabled(true);
    setReadOnly(*controle, *kind, !editavel);
    // A locked memo stays reachable with Tab so that its text can still be read and scrolled.
    setTabStop(*controle, editavel || *kind == InputKind::Memo);
    CorEdicaoCampo(controle, editavel);
}

// Does not check the class, so it colours any widget given. Only the Base role is replaced; the
// control's other colours stay as they were.
void CorEdicaoCampo(QWidget* controle, bool editavel)
{
    if (!controle)
        return;
    QPalette palette = controle->palette();
    palette.setColor(QPalette::Base, editavel ? QColor(Qt::white) : menuColour());
    controle->setPalette(palette);
}

void HabilitaCampo(QWidget* controle, bool editavel)
{
    AjustaEdicaoCampo(controle, editavel);
}

// Returns the full path to write, or an empty text when the dialog is cancelled, nothing is chosen
// or the user declines to overwrite; callers need to test only for empty.
QString SelecionaArquivoExportacao()
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Exportar dados do grid"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question is ours, with the system's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("Excel XLSX (*.xlsx)"), QStringLiteral("Excel XLS (*.xls)")});
    if (ui::showModal(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    QString arquivo = chosen.first();
    // A name typed without an extension takes that of the chosen filter: "lista" becomes
    // "lista.xlsx" or "lista.xls". A typed extension is kept, so "lista.csv" goes on unchanged and
    // ExportaGridExcel refuses it.
    if (QFileInfo(arquivo).suffix().isEmpty())
        arquivo += dialog.selectedNameFilter().contains(QLatin1String("xlsx")) ? QStringLiteral(".xlsx")
                                                                               : QStringLiteral(".xls");
    // Must follow the completion of the name: "lista" may not exist while "lista.xlsx" does.
    if (QFileInfo::exists(arquivo) &&
        ui::confirmation(QStringLiteral("Arquivo já existe. Deseja substituí-lo?")) != ui::Button::Yes)
        return {};
    return arquivo;
}

void ExportaGridExcel(ui::DBGrid& grade)
{
    const QString arquivo = SelecionaArquivoExportacao();
    if (arquivo.isEmpty())
        return;
    // Upper case makes the comparison blind to how the user typed the extension.
    const QString extensao = QFileInfo(arquivo).suffix().toUpper();
    if (extensao == QLatin1String("XLS"))
        desktop::writeXls(desktop::sheetFromGrid(grade), arquivo);
    else if (extensao == QLatin1String("XLSX"))
        desktop::writeXlsx(desktop::sheetFromGrid(grade), arquivo);
    else
        throw platform::Error(QStringLiteral("Extensão de arquivo não suportada!"));
    // Reached only when the writer returned without an exception.
    ui::information(QStringLiteral("Exportação do grid concluída."));
}

// avisar governs only the success message; an exception caught below is shown in an error box
// either way and does not reach the caller, who gets no result to test.
void RegistraDLL(const QString& arquivo, bool registrar, bool avisar)
{
    try {
        QLibrary library(arquivo);
        if (!library.load())
            return;
        // The library is loaded only to look for this entry point, and is unloaded again before
        // regsvr32 is started on it.
        const bool isServer = library.resolve("DllRegisterServer") != nullptr;
        library.unload();
        if (!isServer)
            throw platform::Error(QStringLiteral("A biblioteca não é um servidor de componentes."));
        const desktop::ElevatedRun run = desktop::shell().runElevated(
            QStringLiteral("regsvr32"), {registrar ? QStringLiteral("/s") : QStringLiteral("/u"), arquivo});
        // The three checks go in this order because the exit code means something only for a run
        // that started and finished.
        if (!run.started)
            throw platform::Error(
                QStringLiteral("O registro de componentes não pôde ser executado como administrador."));
        if (!run.finished)
            throw platform::Error(QStringLiteral("O registro de componentes não terminou."));
        if (run.exitCode != 0)
            throw platform::Error(
                QStringLiteral("O registro de componentes terminou com o código %1.").arg(run.exitCode));
        if (avisar)
            ui::information(QStringLiteral("DLL %1 registrada com sucesso!").arg(arquivo));
    } catch (const ui::ScriptError&) {
        // Caught ahead of the general handler, so that it reaches the caller instead of ending in
        // the error box.
        throw;
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Atenção não foi possível registrar a DLL %1").arg(arquivo) +
                  QLatin1Char('\n') + platform::messageOf(e));
    }
}

// Does nothing when there is no common data folder. Both libraries are put in the same folder, but
// only the first is registered.
void InstalaPDFSplitMerge(bool avisar)
{
    const QString dadosComuns = BuscaPastaDadosComuns();
    if (dadosComuns.isEmpty())
        return;
    const QDir origem(frame::hostFolder());
    const QDir destino(QDir(dadosComuns).filePath(QStringLiteral("Corvanta")));
    // Creates the destination itself along with any missing parents, which QFile::copy would not
    // do.
    destino.mkpath(QStringLiteral("."));
    // A copy already installed is kept; a copy that fails shows in the registration.
    for (const QString& nome : {pdfServerLibrary, pdfKitLibrary}) {
        if (!QFileInfo::exists(destino.filePath(nome)))
            QFile::copy(origem.filePath(nome), destino.filePath(nome));
    }
    RegistraDLL(destino.filePath(pdfServerLibrary), true, avisar);
}

void VerificaPermissaoCTe()
{
    db::Query query;
    query.setSqlText(
        QStringLiteral("SELECT NVL(CTE_PERMITIR_FATURAR, 1) CTE_PERMITIR_FATURAR FROM MERVA_RH.FUNCIONARIO "
                       "WHERE USERNAME = TRIM(USER)"));
    query.open();
    // No employee row for the database user counts as 0 and is refused, whereas a row whose column
    // is null reads as 1 through NVL and is allowed.
    const qint64 permitido = query.isEmpty() ? 0 : query.fields(0).asInteger();
    if (permitido == 0) {
        ui::warning(QStringLiteral(
            "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
            "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"));
        throw platform::Abort();
    }
}


// The lambda captures nothing, so it can stay installed after this call has returned.
void InstalaCaixaAdvertenciaJanela()
{
    DefineCaixaAdvertencia([](const QString& titulo, const QString& texto) {
        ui::messageDlg(ui::DialogKind::Warning, titulo, texto, ui::Button::Ok);
    });
}
