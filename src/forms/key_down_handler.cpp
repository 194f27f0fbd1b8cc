/*
 * Lets a handler see a control's key presses before the control does. setOnKeyDown keeps the
 * handler in a KeyDownLink child, which is deleted with the control; the link's event filter calls
 * it with the key code and modifiers.
 */
#include "forms/key_down_handler.h"

#include "platform/ui/guarded.h"

#include <QKeyEvent>
#include <QWidget>

namespace forms {

namespace {

// Kept as a child of its control, watching the keys that reach it.
class KeyDownLink : public QObject
{
public:
    explicit KeyDownLink(QWidget* control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
    }

    KeyDownHandler handler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_control || event->type() != QEvent::KeyPress || !handler)
            return false;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        ui::runGuarded([&] { handler(m_control, key, keyEvent->modifiers()); });
        // A code of 0 after the call takes the key; any other value lets the original event
        // through unchanged.
        return key == 0;
    }

private:
    QWidget* m_control;
};

KeyDownLink* keyDownLinkOf(const QWidget* control)
{
    for (QObject* child : control->children())
        if (auto* link = dynamic_cast<KeyDownLink*>(child))
            return link;
    return nullptr;
}

} // namespace

void setOnKeyDown(QWidget* control, KeyDownHandler handler)
{
    if (!control)
        return;
    KeyDownLink* link = keyDownLinkOf(control);
    if (!link && !handler)
        return;
    if (!link)
        link = new KeyDownLink(control);
    // An empty handler leaves the link in place, and its filter then lets the keys pass.
    link->handler = std::move(handler);
}

} // namespace forms
