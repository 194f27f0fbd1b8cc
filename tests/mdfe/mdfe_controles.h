#pragma once

#include "forms/exit_handler.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Reaching the manifest screens' controls by their names, as a user works them.

template <typename T> inline T* controle(QWidget& form, const char* nome)
{
    T* c = form.findChild<T*>(QLatin1String(nome));
    EXPECT_TRUE(c) << nome;
    return c;
}

// Types into an edit and leaves it, as the user does: its exit handler runs.
inline void escreve(QWidget& form, const char* nome, const QString& texto)
{
    auto* edit = controle<ui::DBEdit>(form, nome);
    edit->setFocus();
    edit->selectAll();
    if (texto.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, texto);
    ui::runGuarded([&] { forms::leaveActiveControl(form); });
}

inline void clica(QWidget& form, const char* nome)
{
    controle<QAbstractButton>(form, nome)->click();
}
