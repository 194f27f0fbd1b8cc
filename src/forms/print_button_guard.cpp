#include "forms/print_button_guard.h"

#include "forms/exit_handler.h"

namespace forms {

void runPrintButton(QWidget& form, bool& busy, const std::function<void()>& handler)
{
    leaveActiveControl(form);
    if (busy)
        return;
    busy = true;
    try {
        if (handler)
            handler();
    } catch (...) {
        busy = false;
        throw;
    }
    busy = false;
}

} // namespace forms
