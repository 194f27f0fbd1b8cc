#pragma once

#include <QAbstractButton>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

// Reaching a window's controls by their object names, as a user finds them on screen; the windows
// keep their controls to themselves.

template <typename T = QWidget> T* controle(const QObject& janela, const char* nome)
{
    T* c = janela.findChild<T*>(QLatin1String(nome));
    EXPECT_TRUE(c) << nome;
    return c;
}

inline void clica(const QObject& janela, const char* nome)
{
    controle<QAbstractButton>(janela, nome)->click();
}

// A timer's interval ending: what it is connected to runs now, without waiting for it.
inline void disparaTimer(const QObject& janela, const char* nome)
{
    QTimer* timer = controle<QTimer>(janela, nome);
    ASSERT_TRUE(timer) << nome;
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}
