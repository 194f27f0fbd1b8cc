#include "platform/ui/guarded.h"

#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/scripted_ui.h"

#include <QDebug>

namespace ui {

namespace {

ExceptionHandler& handler()
{
    static ExceptionHandler installed;
    return installed;
}

void deliver(const std::exception& e)
{
    try {
        const ExceptionHandler current = handler();
        if (current)
            current(e);
        else
            error(platform::messageOf(e));
    } catch (const ScriptError&) {
        throw;
    } catch (const platform::Abort&) {
        // The handler stopped on purpose.
    } catch (const std::exception& failure) {
        // The handler itself failed: nothing is left to show it with.
        qCritical().noquote() << "Falha ao tratar o erro" << platform::messageOf(e) << ":"
                              << platform::messageOf(failure);
    } catch (...) {
        qCritical().noquote() << "Falha ao tratar o erro" << platform::messageOf(e);
    }
}

} // namespace

void setExceptionHandler(ExceptionHandler newHandler)
{
    handler() = std::move(newHandler);
}

ExceptionHandler exceptionHandler()
{
    return handler();
}

void handleException(const std::exception& e)
{
    if (dynamic_cast<const platform::Abort*>(&e))
        return;
    deliver(e);
}

void runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ScriptError&) {
        throw;
    } catch (const platform::Abort&) {
        // Ends the action without a message: that is what it is for.
    } catch (const std::exception& e) {
        deliver(e);
    } catch (...) {
        deliver(platform::Error(QStringLiteral("Erro desconhecido.")));
    }
}

} // namespace ui
