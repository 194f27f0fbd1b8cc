#pragma once

#include <functional>

class QObject;
class QWidget;

namespace forms {

// What runs when the user leaves a control (its exit handler), given the control as sender.
using ExitHandler = std::function<void(QObject* Sender)>;

// Sets the control's exit handler; an empty one takes it off. It runs, inside the event wrapper,
// when the focus leaves the control for another control or for none (switching to another window
// or opening a menu is no leaving), after a data-aware control has written its text to its field.
void setOnExit(QWidget* control, ExitHandler handler);
ExitHandler onExit(const QWidget* control);

// Takes the focus away from the window's active control as leaving it would: a data-aware control
// writes its pending text to its field first, then the exit handler runs when `runExitHandler`
// (its failure, and a failed write, reach the caller). Returns the control that had the focus.
QWidget* leaveActiveControl(QWidget& window, bool runExitHandler = true);

} // namespace forms
