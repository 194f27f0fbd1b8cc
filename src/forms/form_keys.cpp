/*
 * Intercepts key presses bound for a form's focused control. While the form is shown, an
 * application-wide event filter tries the key as a shortcut of the menus given to setPopupMenu,
 * from the control outwards, then offers it to the preview callback as a character; a true result
 * from eventFilter keeps it from the control. nextControl and addMenuItem stand apart from this
 * routing.
 */
#include "forms/form_keys.h"

#include "platform/ui/guarded.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace forms {

namespace {

// Main and keypad Enter are one key for the forms' shortcuts.
QKeySequence pressedSequence(const QKeyEvent& event)
{
    int key = event.key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // The keypad flag would spoil the comparison: without it, Ctrl with keypad Enter equals a
    // Ctrl+Return shortcut.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

QChar keyChar(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(); // moves the focus before any form sees it
    default:
        return event.text().isEmpty() ? QChar() : event.text().at(0);
    }
}

} // namespace

FormKeys::FormKeys(QWidget& form) : QObject(&form), m_form(form)
{
    m_form.installEventFilter(this);
    // A form already on screen sends no Show event to start the watching.
    if (m_form.isVisible())
        watchKeys(true);
}

FormKeys::~FormKeys()
{
    watchKeys(false);
}

void FormKeys::watchKeys(bool on)
{
    // Keys go to the control with the focus, so they are watched application-wide, only while the
    // form is on screen.
    if (on == m_watching || !qApp)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void FormKeys::setPopupMenu(QWidget* owner, QMenu* menu)
{
    m_menus.insert(owner, menu);
    // Fill the menu before this call: items added later keep Qt's default window-wide shortcut
    // context.
    for (QAction* action : menu->actions())
        action->setShortcutContext(Qt::WidgetShortcut); // only ever run through this routing
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, menu,
            [owner, menu](const QPoint& position) { menu->popup(owner->mapToGlobal(position)); });
}

QMenu* FormKeys::popupMenu(QWidget* owner) const
{
    return m_menus.value(owner);
}

QWidget* FormKeys::activeControl() const
{
    QWidget* focus = m_form.focusWidget();
    return focus ? focus : &m_form;
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A Hide can come here twice, through the application's filter and the form's own; m_watching
    // makes the second call do nothing.
    if (watched == &m_form) {
        if (event->type() == QEvent::Show)
            watchKeys(true);
        else if (event->type() == QEvent::Hide)
            watchKeys(false);
        return false;
    }
    // A key the control leaves unused travels on to its parents: only its first delivery counts.
    if (event->type() != QEvent::KeyPress || watched != activeControl())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    return runShortcut(key) || preview(key);
}

bool FormKeys::runShortcut(const QKeyEvent& event)
{
    const QKeySequence pressed = pressedSequence(event);
    // The innermost menu wins when two hold the same shortcut. A disabled or hidden item is passed
    // over and the search goes on outwards, ending at the form so that its parents are not
    // searched.
    for (QWidget* w = activeControl(); w; w = w->parentWidget()) {
        if (QMenu* menu = m_menus.value(w)) {
            for (QAction* action : menu->actions()) {
                if (action->isEnabled() && action->isVisible() && !action->shortcut().isEmpty() &&
                    action->shortcut() == pressed) {
                    action->trigger();
                    return true;
                }
            }
        }
        if (w == &m_form)
            break;
    }
    return false;
}

bool FormKeys::preview(const QKeyEvent& event)
{
    if (!m_preview)
        return false;
    QChar key = keyChar(event);
    if (key.isNull())
        return false;
    // Cleared only when the preview returns normally, so a key whose preview threw is taken from
    // the control.
    bool failed = true;
    ui::runGuarded([&] {
        m_preview(key);
        failed = false;
    });
    // Only null counts: another character put in key changes nothing, as the control gets the
    // original event.
    return failed || key.isNull();
}

QWidget* nextControl(QWidget& form, QWidget* from)
{
    QWidget* start = from ? from : &form;
    // The focus chain is a ring, so reaching start again means no candidate was found. A control
    // with a focus proxy is skipped because focusing it would land on the proxy.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (w != &form && w->window() == &form && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisibleTo(&form) && w->isEnabled() && !w->focusProxy())
            return w;
    }
    return nullptr;
}

QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

} // namespace forms
