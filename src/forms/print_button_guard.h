#pragma once

#include <functional>

class QWidget;

namespace forms {

// The guard of the print forms' preview and print buttons: the focus leaves the active control
// first (its exit handler runs), then `handler` runs unless an earlier click's handler is still
// running (`busy`), in which case the click ends silently. `busy` is cleared however it ends.
void runPrintButton(QWidget& form, bool& busy, const std::function<void()>& handler);

} // namespace forms
