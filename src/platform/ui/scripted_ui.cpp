#include "platform/ui/scripted_ui.h"

#include <QDialog>
#include <QtGlobal>

#include <exception>

namespace ui {

namespace {
const char* kindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return "information";
    case DialogKind::Warning:
        return "warning";
    case DialogKind::Error:
        return "error";
    case DialogKind::Confirmation:
        return "confirmation";
    }
    return "?";
}
UnusedScriptReporter& unusedReporter()
{
    static UnusedScriptReporter reporter;
    return reporter;
}

// A scope left by an exception already failed its test: the steps it did not reach say nothing new.
void reportUnused(int pending, const char* what)
{
    if (pending == 0 || std::uncaught_exceptions() > 0)
        return;
    const QString message = QStringLiteral("%1 %2 queued and never used").arg(pending).arg(QLatin1String(what));
    if (unusedReporter())
        unusedReporter()(message);
    else
        qWarning("%s", qPrintable(message));
}
} // namespace

void setUnusedScriptReporter(UnusedScriptReporter reporter)
{
    unusedReporter() = std::move(reporter);
}

ScriptedDialogs::ScriptedDialogs() : m_previous(dialogResponder())
{
    setDialogResponder([this](const DialogRequest& request) { return respond(request); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    setDialogResponder(m_previous);
    reportUnused(pending(), "dialog answer(s)");
}

void ScriptedDialogs::answer(Button button)
{
    m_answers.push_back(button);
}

Button ScriptedDialogs::respond(const DialogRequest& request)
{
    m_records.push_back({request.kind, request.caption, request.text, request.buttons});
    const QString dialog = QStringLiteral("%1 dialog \"%2\": %3")
                               .arg(QLatin1String(kindName(request.kind)), request.caption, request.text);
    if (m_answers.empty())
        throw ScriptError((QStringLiteral("unexpected ") + dialog).toStdString());
    const Button button = m_answers.front();
    m_answers.pop_front();
    if (!request.buttons.testFlag(button))
        throw ScriptError((QStringLiteral("answer not offered by ") + dialog).toStdString());
    return button;
}

ScriptedModals::ScriptedModals() : m_previous(modalRunner())
{
    setModalRunner([this](QDialog& dialog) { return run(dialog); });
}

ScriptedModals::~ScriptedModals()
{
    setModalRunner(m_previous);
    reportUnused(pending(), "modal form step(s)");
}

void ScriptedModals::answer(int result)
{
    m_steps.push_back([result](QDialog&) { return result; });
}

void ScriptedModals::answer(Step step)
{
    m_steps.push_back(std::move(step));
}

int ScriptedModals::run(QDialog& dialog)
{
    m_records.push_back(
        {QString::fromLatin1(dialog.metaObject()->className()), dialog.objectName(), dialog.windowTitle()});
    if (m_steps.empty())
        throw ScriptError(QStringLiteral("unexpected modal form %1 \"%2\"")
                              .arg(m_records.back().className, m_records.back().caption)
                              .toStdString());
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // Shown (without a modal loop) so that the form's show handlers run as they would.
    dialog.show();
    int result = QDialog::Rejected;
    try {
        result = step(dialog);
    } catch (...) {
        dialog.hide();
        throw;
    }
    dialog.setResult(result);
    dialog.hide();
    return result;
}

} // namespace ui
