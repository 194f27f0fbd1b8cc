/*
 * Attaches an exit handler to a control and runs it when the user leaves. setOnExit keeps the
 * handler in a link object parented to the control; the link's event filter marks a focus-out as a
 * leaving, and the focusChanged signal that follows acts on the mark. leaveActiveControl does the
 * same on request, but suspends the link around its own clearFocus and calls the handler directly,
 * so that it runs once and its exceptions reach the caller.
 */
#include "forms/exit_handler.h"

#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QFocusEvent>

namespace forms {

namespace {

// Kept as a child of its control. The focus-out notes that the control is being left; the handler
// runs once Qt has finished the focus change, when the control has written its text.
class ExitLink : public QObject
{
public:
    explicit ExitLink(QWidget* control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
            if (old != m_control || !m_leaving)
                return;
            // Cleared before the handler runs, so focus changes the handler causes do not count as
            // this leaving again; a suspended leaving is used up here too.
            m_leaving = false;
            if (handler && !suspended)
                ui::runGuarded([this] { handler(m_control); });
        });
    }

    ExitHandler handler;
    bool suspended = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_control && event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Worked out afresh on each focus-out, so the focusChanged after a popup or window
            // switch finds false and stops.
            m_leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        } else if (watched == m_control && event->type() == QEvent::FocusIn) {
            m_leaving = false;
        }
        return false;
    }

private:
    QWidget* m_control;
    bool m_leaving = false;
};

ExitLink* exitLinkOf(const QWidget* control)
{
    // ExitLink has no Q_OBJECT macro, so qobject_cast could not tell it from other children.
    if (control)
        for (QObject* child : control->children())
            if (auto* link = dynamic_cast<ExitLink*>(child))
                return link;
    return nullptr;
}

void writePending(QWidget* control)
{
    if (auto* edit = qobject_cast<ui::DBEdit*>(control))
        edit->link().writePending();
    else if (auto* memo = qobject_cast<ui::DBMemo*>(control))
        memo->link().writePending();
}

} // namespace

void setOnExit(QWidget* control, ExitHandler handler)
{
    ExitLink* link = exitLinkOf(control);
    if (!link && !handler)
        return;
    if (!link)
        link = new ExitLink(control);
    link->handler = std::move(handler);
}

ExitHandler onExit(const QWidget* control)
{
    const ExitLink* link = exitLinkOf(control);
    return link ? link->handler : ExitHandler();
}

QWidget* leaveActiveControl(QWidget& window, bool runExitHandler)
{
    QWidget* control = window.focusWidget();
    if (!control || control == &window)
        return nullptr;
    // Written before the focus moves, so that a refused value reaches the caller once.
    writePending(control);
    ExitLink* link = exitLinkOf(control);
    if (link)
        link->suspended = true;
    control->clearFocus();
    if (link)
        link->suspended = false;
    // Does not depend on focus events: the handler runs here even if clearFocus raised none.
    if (runExitHandler && link && link->handler)
        link->handler(control);
    return control;
}

} // namespace forms
