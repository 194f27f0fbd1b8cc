#include "forms/print_button_guard.h"

#include "forms/exit_handler.h"

#include <QScopeGuard>

namespace forms {

void runPrintButton(QWidget& form, bool& busy, const std::function<void()>& handler)
{
    leaveActiveControl(form);
    if (busy)
        return;
    busy = true;
    const auto livre = qScopeGuard([&busy] { busy = false; });
    if (handler)
        handler();
}

} // namespace forms
