#pragma once

#include "forms/exit_handler.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Working the manifest screens' controls, reached by their names, as a user does.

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

// Types into the current row's cell of a grid column and confirms with Enter, as the user does.
inline void digitaNaCelula(ui::DBGrid& grade, const char* campo, const QString& texto)
{
    const int coluna = grade.dataModel()->columnNamed(QLatin1String(campo));
    ASSERT_GE(coluna, 0) << campo;
    const QModelIndex celula =
        grade.model()->index(grade.currentIndex().isValid() ? grade.currentIndex().row() : 0, coluna);
    grade.setCurrentIndex(celula);
    grade.edit(celula);
    auto* editor = grade.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor) << campo;
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    // The cell is committed after the key; its editor goes with it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
