#pragma once

#include <Qt>
#include <functional>

class QObject;
class QWidget;

namespace forms {

// What runs when a key is pressed in a control (its key-down handler), given the control as
// sender, the key (Qt's key code, Qt::Key_F3...) and the modifiers. Setting Key to 0 takes the key:
// the control does not see it.
using KeyDownHandler = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

// Sets the control's key-down handler; an empty one takes it off. It runs inside the event wrapper
// before the control handles the key.
void setOnKeyDown(QWidget* control, KeyDownHandler handler);

} // namespace forms
