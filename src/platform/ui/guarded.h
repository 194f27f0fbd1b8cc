#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ui {

// The application's exception handler: where every failure of an event handler ends up (the
// error dialog once the module is synchronised with its host). Empty: an error message box.
using ExceptionHandler = std::function<void(const std::exception&)>;
void setExceptionHandler(ExceptionHandler handler);
ExceptionHandler exceptionHandler();

// Hands `e` to the application's exception handler; a silent abort is dropped.
void handleException(const std::exception& e);

// Runs one event handler. A silent abort (platform::Abort) ends it quietly; any other exception
// goes to the application's exception handler, so none ever reaches Qt's event loop. A test
// script failure (ui::ScriptError) is the only exception let through.
void runGuarded(const std::function<void()>& action);

namespace detail {
template <typename T> struct CallableArgs : CallableArgs<decltype(&T::operator())>
{
};
template <typename C, typename R, typename... A> struct CallableArgs<R (C::*)(A...)>
{
    using Args = std::tuple<A...>;
};
template <typename C, typename R, typename... A> struct CallableArgs<R (C::*)(A...) const>
{
    using Args = std::tuple<A...>;
};
template <typename R, typename... A> struct CallableArgs<R (*)(A...)>
{
    using Args = std::tuple<A...>;
};

template <typename F, typename... A> auto guardedWith(F f, std::tuple<A...>*)
{
    return [f = std::move(f)](A... args) { runGuarded([&] { f(std::forward<A>(args)...); }); };
}
} // namespace detail

// Wraps a handler (a lambda with fixed parameters) so that it runs inside runGuarded.
template <typename F> auto guarded(F f)
{
    using Args = typename detail::CallableArgs<F>::Args;
    return detail::guardedWith(std::move(f), static_cast<Args*>(nullptr));
}

// Wraps a member handler: guarded(this, &TF_MDFe::B_NovoClick).
template <typename Receiver, typename Class, typename R, typename... A>
auto guarded(Receiver* receiver, R (Class::*method)(A...))
{
    static_assert(std::is_base_of_v<Class, Receiver>);
    return
        [receiver, method](A... args) { runGuarded([&] { (receiver->*method)(std::forward<A>(args)...); }); };
}

// connectGuarded(B_Novo, &QPushButton::clicked, this, &TF_MDFe::B_NovoClick): the handler runs
// inside runGuarded; the connection ends with the receiver. Extra signal arguments are dropped,
// as with a plain connect.
template <typename Sender, typename Signal, typename Receiver, typename Class, typename R, typename... A>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                       R (Class::*method)(A...))
{
    return QObject::connect(sender, signal, receiver, guarded(receiver, method));
}

// The same for a lambda, with `context` ending the connection.
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, F handler)
{
    return QObject::connect(sender, signal, context, guarded(std::move(handler)));
}

} // namespace ui
